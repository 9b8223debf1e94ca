#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/process/process.h"

namespace dozurazi::executor {

// Bytes captured past the visible cut, so that a secret straddling the cut
// is seen whole by the scrubber and never shows half of itself.
inline constexpr size_t kScrubMargin = size_t{64} * 1024;

// The text of one captured stream as the result carries it: scrubbed of
// secrets first (ScrubSecrets with `own_secrets`), then cut to its first
// `limit` bytes followed by "\n... (truncated)" when it is longer or when
// the program wrote more than was captured.
std::string VisibleOutput(const core::CapturedOutput& captured, size_t limit,
                          const std::vector<std::string>& own_secrets);

// The error of a run stopped because its output passed `flood_limit` bytes:
// "output exceeded 256 MiB; the command was stopped".
std::string FloodError(size_t flood_limit);

}  // namespace dozurazi::executor
