#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::core {

// The user's home directory: $HOME when set, else the password database.
Result<std::string> HomeDir();

// The characters that separate path elements: on Windows both "/" and "\\".
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// Joins two path pieces with one separator.
std::string JoinPath(std::string_view a, std::string_view b);

// Writes `data` to `path` so that readers see either the old file or the whole
// new one: a temporary file with its final mode from the start beside the
// target, flushed to disk, then renamed over the target. A symbolic link is
// followed and kept: its target is replaced. An existing file keeps its mode
// (limited to `max_mode`); a new one gets `new_mode`. A target that exists but
// is not a regular file is refused.
Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned new_mode,
                       unsigned max_mode = 07777);

}  // namespace dozurazi::core
