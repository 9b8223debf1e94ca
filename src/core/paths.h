#pragma once

#include <string>

#include "core/error.h"

namespace dozurazi::core {

// The user's home directory: $HOME when set, else the password database.
Result<std::string> HomeDir();

// Joins two path pieces with one separator.
std::string JoinPath(std::string_view a, std::string_view b);

// Writes `data` to `path` so that readers see either the old file or the whole
// new one: a temporary file with `mode` from the start in the same folder,
// flushed to disk, then renamed over the target.
Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode);

}  // namespace dozurazi::core
