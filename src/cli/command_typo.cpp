#include "cli/command_typo.h"

#include <algorithm>
#include <vector>

namespace dozurazi::cli {
namespace {

constexpr std::size_t kMaxTypoEdits = 2;

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table are enough: a swap looks two rows back.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::optional<std::string> MisspelledCommand(const Command& root, std::string_view word) {
  std::optional<std::string> best;
  std::size_t best_distance = kMaxTypoEdits + 1;
  for (const auto& child : root.Children()) {
    const std::size_t distance = EditDistance(word, child->Name());
    if (distance < best_distance) {
      best_distance = distance;
      best = std::string(child->Name());
    }
  }
  return best;
}

std::string MisspelledCommandMessage(std::string_view word, std::string_view command) {
  return "unknown command \"" + std::string(word) + "\"; did you mean \"" + std::string(command) +
         "\"? To ask it as a question: vexlarai -p " + std::string(word);
}

}  // namespace dozurazi::cli
