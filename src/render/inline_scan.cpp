#include "render/inline_scan.h"

#include <array>

#include "core/utf8.h"

namespace dozurazi::render {
namespace {

// Length of the code point at s[i] (1 for a stray byte, which valid input never has).
size_t CodePointLength(std::string_view s, size_t i) {
  if (static_cast<unsigned char>(s[i]) < 0x80) return 1;
  size_t n = core::ValidUTF8PrefixLength(s.substr(i, 4));
  return n == 0 ? 1 : n;
}

// Start of the code point that ends just before s[i].
size_t PreviousCodePoint(std::string_view s, size_t i) {
  size_t start = i - 1;
  while (start > 0 && i - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  return start;
}

bool IsRegexSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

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

std::optional<Span> FindCodeSpan(std::string_view s, size_t pos) {
  // `([^`]+)`: an opening backtick followed by a non-backtick, up to the next backtick.
  for (size_t open = s.find('`', pos); open != std::string_view::npos;
       open = s.find('`', open + 1)) {
    if (open + 1 < s.size() && s[open + 1] == '`') continue;
    size_t close = s.find('`', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return Span{open, close + 1};
  }
  return std::nullopt;
}

std::optional<Span> FindBold(std::string_view s, size_t pos) {
  // \*\*([^\*]+)\*\*: "**", a run without asterisks, "**".
  for (size_t open = s.find("**", pos); open != std::string_view::npos;
       open = s.find("**", open + 1)) {
    size_t body = open + 2;
    if (body >= s.size() || s[body] == '*') continue;
    size_t close = s.find('*', body);
    if (close == std::string_view::npos) return std::nullopt;
    if (close + 1 < s.size() && s[close + 1] == '*') return Span{open, close + 2};
    // The run cannot cross that lone asterisk, so the next try starts from it.
    open = close - 1;
  }
  return std::nullopt;
}

std::optional<Span> FindItalic(std::string_view s, size_t pos) {
  // (?:^|[^\*])\*([^\*\n]+)\*(?:[^\*]|$): the character before the opening
  // asterisk (or the text start), the span, the closing asterisk and the
  // character after it (or the text end).
  for (size_t star = s.find('*', pos); star != std::string_view::npos;
       star = s.find('*', star + 1)) {
    size_t begin;
    if (star == 0) {
      begin = 0;  // "^" holds only at the start of the whole text
    } else {
      begin = PreviousCodePoint(s, star);
      if (begin < pos || s[begin] == '*') continue;
    }
    size_t body = star + 1;
    size_t close = s.find_first_of("*\n", body);
    if (close == std::string_view::npos || s[close] != '*' || close == body) continue;
    size_t after = close + 1;
    if (after == s.size()) return Span{begin, after};
    if (s[after] == '*') continue;
    return Span{begin, after + CodePointLength(s, after)};
  }
  return std::nullopt;
}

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

std::optional<NumberedItem> MatchNumberedItem(std::string_view line) {
  // ^(\d+)\.\s+(.+)$ where "." excludes the line feed.
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0 || digits >= line.size() || line[digits] != '.') return std::nullopt;
  size_t space_begin = digits + 1, text_begin = space_begin;
  while (text_begin < line.size() && IsRegexSpace(line[text_begin])) ++text_begin;
  if (text_begin == space_begin) return std::nullopt;
  if (text_begin == line.size()) {
    // The text takes back the last white-space character, if one is left for \s+.
    if (text_begin - space_begin < 2 || line.back() == '\n') return std::nullopt;
    --text_begin;
  } else if (line.find('\n', text_begin) != std::string_view::npos) {
    return std::nullopt;
  }
  return NumberedItem{line.substr(0, digits), line.substr(text_begin)};
}

}  // namespace dozurazi::render
