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
// device reads as empty.
core::Result<std::string> ReadWholeFile(const std::string& path);

// The same refusals as ReadWholeFile without reading; a missing file passes.
core::Status CheckReadableFile(const std::string& path);

// True when a status query on `path` succeeds.
bool PathExists(const std::string& path);

// Creates `path` and every missing parent with `mode`; an existing folder is
// left as it is.
core::Status MakeDirs(const std::string& path, unsigned mode);

}  // namespace dozurazi::config
