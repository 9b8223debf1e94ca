#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace dozurazi::cli {

// Readies the process before a command runs. On POSIX: a reader that goes
// away early (`dozurazi ... | head -1`) ends no write with SIGPIPE, and a
// standard stream the caller closed is reopened on /dev/null. On Windows: a
// missing standard handle is opened on NUL, the standard streams are in
// binary mode (no line end translation either way, so piped text is read and
// a reply written byte for byte as on Linux), and a console's output reads
// UTF-8 and escape sequences until the process ends.
// Started from the Windows graphical shell instead of from a console, it
// writes a notice to standard error, waits 5 seconds and returns 1, the
// status to end with at once; otherwise nothing.
std::optional<int> PrepareProcess();

// Whether `error`, the errno of a failed write to `stream`, means only that
// its reader went away (a closed pipe, as with `| head -1`): a normal end.
// EPIPE on POSIX; Windows reports a pipe whose reader closed as EINVAL too.
bool IsReaderGone(std::FILE* stream, int error);

// The command-line arguments after the program's name, in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace dozurazi::cli
