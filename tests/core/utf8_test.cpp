#include "core/utf8.h"

#include <gtest/gtest.h>

namespace dozurazi::core {
namespace {

TEST(UTF8, InvalidSequencesBecomeOneReplacementEach) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"h\xC3\xA9llo", "h\xC3\xA9llo"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xFF\xFE"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD"},  // a surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD"},      // overlong
      {"cut\xE2\x82", "cut\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToValidUTF8(c.in), c.out) << c.in;
}

TEST(UTF8, TruncateNeverSplitsASequence) {
  EXPECT_EQ(TruncateUTF8("abc", 5), "abc");
  EXPECT_EQ(TruncateUTF8("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(TruncateUTF8("ab\xC3\xA9", 4), "ab\xC3\xA9");
  EXPECT_EQ(TruncateUTF8("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
}

}  // namespace
}  // namespace dozurazi::core
