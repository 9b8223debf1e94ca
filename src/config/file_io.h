#pragma once

// Small file helpers shared by the settings and credentials code.

#include <string>

#include "core/error.h"

namespace dozurazi::config {

// The whole file; a missing file gives an error of kind kNotFound.
core::Result<std::string> ReadWholeFile(const std::string& path);

// True when a status query on `path` succeeds.
bool PathExists(const std::string& path);

// Creates `path` and every missing parent with `mode`; an existing folder is
// left as it is.
core::Status MakeDirs(const std::string& path, unsigned mode);

}  // namespace dozurazi::config
