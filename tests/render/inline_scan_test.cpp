// The hand-written status-word scanner against RE2 running its patterns.
#include "render/inline_scan.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>
#include <string>
#include <vector>

namespace dozurazi::render {
namespace {

using Finder = std::function<std::optional<Span>(std::string_view, size_t)>;

// Every successive non-overlapping match, as a global replace visits them.
std::vector<std::pair<size_t, size_t>> allMatches(const Finder& find, std::string_view s) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t pos = 0;
  while (pos <= s.size()) {
    auto m = find(s, pos);
    if (!m) break;
    out.emplace_back(m->begin, m->end);
    pos = m->end == m->begin ? m->end + 1 : m->end;
  }
  return out;
}

Finder re2Finder(const RE2& re) {
  return [&re](std::string_view s, size_t pos) -> std::optional<Span> {
    re2::StringPiece input(s.data(), s.size()), m;
    if (!re.Match(input, pos, s.size(), RE2::UNANCHORED, &m, 1)) return std::nullopt;
    size_t begin = static_cast<size_t>(m.data() - s.data());
    return Span{begin, begin + m.size()};
  };
}

std::string randomText(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "*",      "**", "`", " ",   "a",  "b",  "\n",       "é",        "日",          "🚨",
      "⚠️", "⚠",  "✅", "RED", "OK", "O",  "CRITICAL", "WARNING",  "GREEN",       "YELLOW",
      "DEG",    "\t", "1", "42",  ".",  "\r", "HEALTHY",  "DEGRADED", "\xef\xb8\x8f"};
  std::uniform_int_distribution<size_t> len(0, 14), pick(0, pieces.size() - 1);
  std::string s;
  for (size_t n = len(rng); n > 0; --n) s += pieces[pick(rng)];
  return s;
}

struct Scanner {
  const char* name;
  std::string_view pattern;
  Finder find;
};

TEST(InlineScan, SameMatchesAsRE2) {
  const Scanner scanners[] = {
      {"critical", kCriticalPattern,
       [](std::string_view s, size_t p) { return FindStatusWord(s, p, StatusLevel::kCritical); }},
      {"warning", kWarningPattern,
       [](std::string_view s, size_t p) { return FindStatusWord(s, p, StatusLevel::kWarning); }},
      {"healthy", kHealthyPattern,
       [](std::string_view s, size_t p) { return FindStatusWord(s, p, StatusLevel::kHealthy); }},
  };
  std::mt19937 rng(12345);
  std::vector<std::string> inputs = {"",     "*a* *b*", "*a*  *b*",      "x*é*y", "***a**", "*a**",
                                     "``a`", "🚨RED",    "⚠️WARNING", "*\n*",  "é*a*é"};
  for (int i = 0; i < 20000; ++i) inputs.push_back(randomText(rng));
  for (const Scanner& sc : scanners) {
    RE2 re(re2::StringPiece(sc.pattern.data(), sc.pattern.size()));
    ASSERT_TRUE(re.ok()) << sc.name;
    Finder reference = re2Finder(re);
    for (const std::string& in : inputs) {
      ASSERT_EQ(allMatches(sc.find, in), allMatches(reference, in)) << sc.name << ": " << in;
    }
  }
}

}  // namespace
}  // namespace dozurazi::render
