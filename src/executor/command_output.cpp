#include "executor/command_output.h"

#include <string_view>

#include "executor/secret_scrub.h"

namespace dozurazi::executor {

std::string VisibleOutput(const core::CapturedOutput& captured, size_t limit,
                          const std::vector<std::string>& own_secrets) {
  std::string_view data = captured.data;
  // The capture stopped mid-stream, maybe inside a secret: its unfinished
  // last line is not scrubbed whole, so it must not come into view when
  // redactions before it shorten the text.
  if (captured.Truncated()) {
    size_t last_line = data.rfind('\n');
    if (last_line != std::string_view::npos && last_line >= limit) data = data.substr(0, last_line);
  }
  std::string text = ScrubSecrets(data, own_secrets);
  if (text.size() <= limit && !captured.Truncated()) return text;
  if (text.size() > limit) text.resize(limit);
  return text + "\n... (truncated)";
}

std::string FloodError(size_t flood_limit) {
  constexpr size_t kMiB = size_t{1} << 20;
  std::string amount = flood_limit % kMiB == 0 ? std::to_string(flood_limit / kMiB) + " MiB"
                                               : std::to_string(flood_limit) + " bytes";
  return "output exceeded " + amount + "; the command was stopped";
}

}  // namespace dozurazi::executor
