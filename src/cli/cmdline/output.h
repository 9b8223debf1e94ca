#pragma once

// The one way every command and the error reporter write to standard output
// and standard error.
//
// On a terminal, text goes through the rule the one-shot ask applies to the
// service's words (core/control_text.h): every control character but line
// feed, tab and the CR of a CRLF becomes U+FFFD. Whatever a line quotes (an
// e-mail address from the service, an error body, a value from a settings
// file in a cloned repository) then cannot retitle the window, plant a link
// or move the cursor. Into a pipe or a file the bytes pass unchanged.
//
// Failed writes are remembered per stream, so that the command tree can tell
// a reader that went away (a closed pipe, a quiet end) from output that was
// lost (a full disk, an I/O error: status 1).

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace dozurazi::cli {

// Writes `text`, neutralised when `stream` is a terminal. False when the
// write failed; streaming handlers may stop writing then.
bool Write(std::FILE* stream, std::string_view text);

// Our own styled text (the logo, the rendered reply's colours), whose escape
// sequences are meant for the terminal: written as it is.
bool WriteStyled(std::FILE* stream, std::string_view text);

// What every later write passes through before it is written, on every
// stream: set when the login's token is known, so that no text the program
// writes (an error body the service echoes, a `--json` line) shows it.
using OutputFilter = std::function<std::string(std::string_view)>;
void SetOutputFilter(OutputFilter filter);

// Flushes `stream`; false when that failed.
bool Flush(std::FILE* stream);

// The errno value of the first failed write or flush on `stream` since
// ForgetWriteFailure, or 0.
int WriteFailure(std::FILE* stream);
void ForgetWriteFailure(std::FILE* stream);

}  // namespace dozurazi::cli
