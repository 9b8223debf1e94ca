#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy {

// Every string inside one word that a program could take as a file name: the
// word itself, the value after each `=` (`--file=PATH`), the value attached
// to short options (`-fPATH`, `-xfPATH`), `@PATH`, `file://PATH` and
// `fileb://PATH`, and each piece of a `,` or `:` separated list (on Windows
// also `;`, and a URL's `scheme://` stays whole but for `file://host`).
// Closing the class costs a few stat calls; missing a form would let a device
// or a secret through. At most 64 candidates; `complete` (when given) tells
// whether that was all of them.
std::vector<std::string> PathCandidates(std::string_view word, bool* complete = nullptr);

// A candidate as an absolute path: `~` and `~/` name the home folder (some
// programs expand them themselves), relative names start at the working
// folder, and `.` and `..` are folded away without touching the disk. On
// Windows this is the system's own reading (GetFullPathNameW: `~\` too,
// drive-relative paths, trailing dots and spaces), written with `/`.
std::string LexicalPath(std::string_view candidate, std::string_view home);

// The path with every symbolic link resolved, or the lexical path when it does
// not exist (nothing there can be read). On Windows the final path, with the
// long names of 8.3 short ones and the case the file system keeps.
std::string RealPath(const std::string& lexical);

// Whether `path` is `dir` or lies inside it (both absolute and folded;
// compared as PathKey has them, so without case on Windows).
bool IsWithin(std::string_view path, std::string_view dir);

}  // namespace dozurazi::policy
