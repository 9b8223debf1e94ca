#pragma once

// Small file helpers shared by the settings and credentials code.

#include <cstddef>
#include <optional>
#include <string>

#include "core/error.h"

namespace dozurazi::config {

// Settings and credentials files are a few hundred bytes; anything past this
// is not one of ours, and reading it whole would only cost memory.
inline constexpr size_t kMaxReadFileBytes = 1 << 20;

// The whole file; a missing file gives an error of kind kNotFound. Anything
// but a regular file (a FIFO, a device, a folder) and a file larger than
// kMaxReadFileBytes fail at once with an error naming the path; the null
// device (/dev/null, NUL on Windows) reads as empty.
core::Result<std::string> ReadWholeFile(const std::string& path);

// The same refusals as ReadWholeFile without reading; a missing file passes.
core::Status CheckReadableFile(const std::string& path);

// True when a status query on `path` succeeds (following symbolic links).
bool PathExists(const std::string& path);

// True when anything is at `path`, a symbolic link (dangling or not)
// included, whether or not it can be read.
bool PathPresent(const std::string& path);

// Where the symbolic link at `path` leads, as an absolute path with every
// link on the way resolved (the last part may not exist); nullopt when
// `path` is not a symbolic link.
std::optional<std::string> LinkTarget(const std::string& path);

// Removes what is at `path` (a symbolic link, not its target). Errors read
// "remove PATH: why".
core::Status RemoveFile(const std::string& path);

// Creates `path` and every missing parent with `mode`; an existing folder is
// left as it is. On Windows a mode without group and other bits (0700) makes
// owner-only folders (core/owner_only_acl_windows.h), whose entry what is
// later made inside inherits.
core::Status MakeDirs(const std::string& path, unsigned mode);

}  // namespace dozurazi::config
