#include "render/inline_scan.h"

#include <array>

namespace dozurazi::render {
namespace {

struct StatusWords {
  StatusWords(std::string_view e, std::array<std::string_view, 3> w) : emoji(e), words(w) {
    starts[static_cast<unsigned char>(emoji[0])] = true;
    for (std::string_view word : words) {
      if (!word.empty()) starts[static_cast<unsigned char>(word[0])] = true;
    }
  }
  std::string_view emoji;
  std::array<std::string_view, 3> words;  // distinct first letters; empty when unused
  std::array<bool, 256> starts{};         // bytes a match can begin with
};

const StatusWords& StatusWordsOf(StatusLevel level) {
  static const StatusWords kCritical{"🚨", {"RED", "CRITICAL", ""}};
  static const StatusWords kWarning{"⚠️", {"YELLOW", "DEGRADED", "WARNING"}};
  static const StatusWords kHealthy{"✅", {"GREEN", "HEALTHY", "OK"}};
  switch (level) {
    case StatusLevel::kCritical:
      return kCritical;
    case StatusLevel::kWarning:
      return kWarning;
    case StatusLevel::kHealthy:
      break;
  }
  return kHealthy;
}

size_t WordAt(std::string_view s, size_t i, const StatusWords& w) {
  for (std::string_view word : w.words) {
    if (!word.empty() && s.substr(i).starts_with(word)) return word.size();
  }
  return 0;
}

}  // namespace

std::optional<Span> FindStatusWord(std::string_view s, size_t pos, StatusLevel level) {
  const StatusWords& w = StatusWordsOf(level);
  for (size_t i = pos; i < s.size(); ++i) {
    if (!w.starts[static_cast<unsigned char>(s[i])]) continue;
    if (s.substr(i).starts_with(w.emoji)) {
      if (size_t n = WordAt(s, i + w.emoji.size(), w); n > 0) {
        return Span{i, i + w.emoji.size() + n};
      }
    }
    if (size_t n = WordAt(s, i, w); n > 0) return Span{i, i + n};
  }
  return std::nullopt;
}

}  // namespace dozurazi::render
