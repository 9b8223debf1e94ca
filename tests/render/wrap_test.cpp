#include "render/wrap.h"

#include <gtest/gtest.h>

namespace dozurazi::render {
namespace {

TEST(WordWrap, Table) {
  struct Case {
    std::string_view text;
    int width;
    std::string_view want;
  };
  const Case cases[] = {
      {"the quick brown fox", 10, "the quick\nbrown fox"},
      {"the quick brown fox", 9, "the quick\nbrown fox"},
      {"a  b", 80, "a  b"},                      // fits: unchanged
      {"aaaa    bbbb", 6, "aaaa\nbbbb"},         // spaces at the break dropped
      {"one\ntwo three", 5, "one\ntwo\nthree"},  // existing breaks kept
      {"supercalifragilistic is long", 8, "supercalifragilistic\nis long"},  // never split
      {"well-known fact", 6, "well-\nknown\nfact"},                          // break after a hyphen
      {"a-b", 2, "a-\nb"},
      {"  indented text here", 10, "  indented\ntext here"},
      {"  toolongword", 8, "toolongword"},
      {"日本語 日本語", 7, "日本語\n日本語"},  // display columns
      {"", 5, ""},
      {"\n\n", 5, "\n\n"},
      {"x", 0, "x"},          // no width: unchanged
      {"ab    ", 4, "ab  "},  // trailing spaces only as far as they fit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WordWrap(c.text, c.width), c.want) << c.text << " @" << c.width;
  }
}

TEST(WordWrap, IgnoresAndCarriesEscapeSequences) {
  // The escapes take no columns, so "red" still fits after "a".
  EXPECT_EQ(WordWrap("a \x1b[31mred\x1b[0m b", 5), "a \x1b[31mred\x1b[0m\nb");
  // A colour open at a break is closed and reopened.
  EXPECT_EQ(WordWrap("\x1b[31maaa bbb\x1b[0m", 3), "\x1b[31maaa\x1b[0m\n\x1b[31mbbb\x1b[0m");
}

TEST(HardWrap, BreaksAtTheColumn) {
  EXPECT_EQ(HardWrap("abcdefg", 3), "abc\ndef\ng");
  EXPECT_EQ(HardWrap("ab\nabcd", 3), "ab\nabc\nd");
  EXPECT_EQ(HardWrap("a日本", 2), "a\n日\n本");
  EXPECT_EQ(HardWrap("日", 1), "日");  // wider than the width: alone
}

}  // namespace
}  // namespace dozurazi::render
