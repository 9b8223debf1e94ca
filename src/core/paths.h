#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::core {

// The characters that separate path elements: on Windows both "/" and "\\"
// (JoinPath writes the backslash); the variable that names the home folder.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
inline constexpr std::string_view kHomeVariable = "USERPROFILE";
#else
inline constexpr std::string_view kPathSeparators = "/";
inline constexpr std::string_view kHomeVariable = "HOME";
#endif

// The user's home directory: $HOME when set, else the password database. On
// Windows %USERPROFILE% when set and not empty, else an error.
Result<std::string> HomeDir();

// Joins two path pieces with one separator (a backslash on Windows), adding
// none when `a` already ends with one.
std::string JoinPath(std::string_view a, std::string_view b);

// True for a path that names the same file from any working folder: "/..."
// on Linux; a drive and a slash ("C:/...", either slash) or two slashes
// (a server's share) on Windows, where "C:foo" and "/foo" still depend on a
// drive's current folder.
bool IsAbsolutePath(std::string_view path);

// Writes `data` to `path` so that readers see either the old file or the whole
// new one: a temporary file with its final mode from the start beside the
// target, flushed to disk, then renamed over the target. A symbolic link is
// followed and kept: its target is replaced. An existing file keeps its mode
// (limited to `max_mode`); a new one gets `new_mode`. A target that exists but
// is not a regular file is refused.
//
// On Windows the mode becomes one of two security descriptors: owner-only
// (no group or other bits in the mode that applies: a DACL granting the
// current user alone, protected from inheritance) or the folder's inherited
// one, which an existing file keeps along with its own explicit entries. A
// device name (NUL, CON, ...), a folder and a reparse point other than a
// symbolic link are refused.
Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned new_mode,
                       unsigned max_mode = 07777);

}  // namespace dozurazi::core
