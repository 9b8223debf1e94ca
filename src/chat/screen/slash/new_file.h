#pragma once

// The one system-dependent step of `/save`, one file per platform
// (new_file_posix.cpp, new_file_windows.cpp): making a new file and writing
// it whole.

#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::chat {

enum class NewFileOutcome { kWritten, kTaken };

// Creates `path` only when nothing is there (kTaken otherwise, a link
// included), owner-only, writes `text` whole and flushes it to disk; when
// the write fails the file is removed again. Errors read
// "writing PATH: why".
core::Result<NewFileOutcome> WriteNewFileOnce(const std::string& path, std::string_view text);

}  // namespace dozurazi::chat
