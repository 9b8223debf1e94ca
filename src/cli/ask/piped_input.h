#pragma once

#include <cstddef>
#include <string>

#include "cli/cmdline/invocation.h"
#include "core/error.h"

namespace dozurazi::cli {

// The most piped input a one-shot question carries (256 KiB).
inline constexpr size_t kMaxPipedBytes = 262144;

// The piped text of standard input, trimmed; empty without reading when
// standard input is a terminal. Reads to the end of the pipe but keeps at most
// `limit` bytes, with a warning on standard error when more came.
core::Result<std::string> readPipedStdin(const Io& io, size_t limit = kMaxPipedBytes);

}  // namespace dozurazi::cli
