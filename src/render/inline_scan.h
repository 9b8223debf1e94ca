#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace dozurazi::render {

// The status words a reply's text colours (RED, WARNING, OK, ...), found by
// hand: the leftmost match at or after `pos`, exactly as the pattern of its
// level would with leftmost-first matching on valid UTF-8. Several times
// faster than a regex engine on short text; a differential test holds it to
// RE2.

struct Span {
  size_t begin = 0;
  size_t end = 0;
};

inline constexpr std::string_view kCriticalPattern = "(🚨)?(RED|CRITICAL)";
inline constexpr std::string_view kWarningPattern = "(⚠️)?(YELLOW|DEGRADED|WARNING)";
inline constexpr std::string_view kHealthyPattern = "(✅)?(GREEN|HEALTHY|OK)";

enum class StatusLevel { kCritical, kWarning, kHealthy };
std::optional<Span> FindStatusWord(std::string_view s, size_t pos, StatusLevel level);

}  // namespace dozurazi::render
