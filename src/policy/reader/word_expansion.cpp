#include "policy/reader/word_expansion.h"

#include "policy/reader/glob_expansion.h"

// HomeFolder is where the platform keeps its home: path_flavor_posix.cpp and
// path_flavor_windows.cpp.
namespace dozurazi::policy {

std::expected<std::vector<std::string>, std::string> ExpandWords(
    const std::vector<ShellWord>& words, std::string_view home) {
  std::vector<std::string> out;
  GlobBudget budget;
  for (const auto& w : words) {
    std::string text = w.text;
    std::vector<bool> literal = w.literal;
    if (w.tilde) {
      // The home folder's own characters are never wildcards.
      text.replace(0, 1, home);
      literal.erase(literal.begin());
      literal.insert(literal.begin(), home.size(), true);
    }
    if (!w.glob) {
      out.push_back(std::move(text));
      continue;
    }
    auto expanded = ExpandPathname(text, literal, budget);
    if (!expanded) return std::unexpected(expanded.error());
    for (auto& e : *expanded) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace dozurazi::policy
