#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace dozurazi::render {

// Hand-written scanners for the inline Markdown patterns. Each finds the
// leftmost match at or after `pos`, exactly as the regular expression in its
// comment would with leftmost-first matching on valid UTF-8 ("^" only at the
// start of the whole text). They are several times faster than a regex engine
// on short lines; a differential test and a fuzz target hold them to RE2.

struct Span {
  size_t begin = 0;
  size_t end = 0;
};

inline constexpr std::string_view kCodeSpanPattern = "`([^`]+)`";
inline constexpr std::string_view kBoldPattern = R"(\*\*([^\*]+)\*\*)";
inline constexpr std::string_view kItalicPattern = R"((?:^|[^\*])\*([^\*\n]+)\*(?:[^\*]|$))";
inline constexpr std::string_view kNumberedItemPattern = R"(^(\d+)\.\s+(.+)$)";
inline constexpr std::string_view kCriticalPattern = "(🚨)?(RED|CRITICAL)";
inline constexpr std::string_view kWarningPattern = "(⚠️)?(YELLOW|DEGRADED|WARNING)";
inline constexpr std::string_view kHealthyPattern = "(✅)?(GREEN|HEALTHY|OK)";

std::optional<Span> FindCodeSpan(std::string_view s, size_t pos);
std::optional<Span> FindBold(std::string_view s, size_t pos);
std::optional<Span> FindItalic(std::string_view s, size_t pos);

enum class StatusLevel { kCritical, kWarning, kHealthy };
std::optional<Span> FindStatusWord(std::string_view s, size_t pos, StatusLevel level);

// The number and the item text of a numbered list line.
struct NumberedItem {
  std::string_view number;
  std::string_view text;
};
std::optional<NumberedItem> MatchNumberedItem(std::string_view line);

}  // namespace dozurazi::render
