#include "render/text_width.h"

#include <gtest/gtest.h>

namespace dozurazi::render {
namespace {

TEST(DisplayWidth, CountsColumnsNotBytes) {
  struct Case {
    std::string_view text;
    int want;
  };
  const Case cases[] = {
      {"", 0},
      {"hello", 5},
      {"\x1b[1;38;2;95;255;210mOK\x1b[0m", 2},  // SGR skipped
      {"\x1b]0;title\x07x", 1},                 // OSC with BEL skipped
      {"\x1b]8;;http://x\x1b\\link", 4},        // OSC with ST skipped
      {"日本", 4},                              // wide
      {"e\xCC\x81", 1},                         // e + combining acute
      {"💡 ok", 5},                              // emoji is wide
      {"\xff\xfe", 2},                          // invalid bytes: one column each
      {"a\x1b", 1},                             // cut-off escape
      {"a\x1b[31", 1},                          // cut-off CSI
      // Emoji sequences are the one cluster a terminal draws in two columns.
      {"👨‍👩‍👧‍👦", 2},  // a family: four people joined by ZWJ
      {"🇩🇪🇫🇷", 4},                       // two flags, each a pair of regional indicators
      {"👍🏽", 2},                   // a skin tone
      {"❤️x", 3},                    // a heart with its emoji variation selector
      {"日\xCC\x81本", 4},               // a mark joins its character, not the next
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.want) << c.text;
}

TEST(NextTextUnit, AGraphemeClusterIsOneUnit) {
  const std::string family = "👨‍👩‍👧";
  TextUnit unit = NextTextUnit(family + "x", 0);
  EXPECT_EQ(unit.length, family.size());
  EXPECT_EQ(unit.columns, 2);
  unit = NextTextUnit("🇩🇪🇫🇷", 0);
  EXPECT_EQ(unit.length, 8u);  // one flag, not both
  EXPECT_EQ(unit.columns, 2);
}

TEST(BlockWidth, WidestLine) {
  EXPECT_EQ(BlockWidth("ab\nabcd\n\nx"), 4);
}

TEST(CharCount, CodePointsAndFirstChars) {
  EXPECT_EQ(CharCount("héllo"), 5u);
  EXPECT_EQ(CharCount("日本"), 2u);
  EXPECT_EQ(CharCount("a\xffz"), 3u);
  EXPECT_EQ(FirstChars("héllo", 2), "hé");
  EXPECT_EQ(FirstChars("ab", 5), "ab");
  EXPECT_EQ(FirstChars("\xe6\x97", 1), "\xe6");  // cut sequence: a byte is one char
}

}  // namespace
}  // namespace dozurazi::render
