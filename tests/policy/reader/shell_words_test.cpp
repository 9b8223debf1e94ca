#include "policy/reader/shell_words.h"

#include <gtest/gtest.h>

#include "core/duration.h"

namespace dozurazi::policy {
namespace {

using Words = std::vector<std::string>;

TEST(SplitShellWordsTest, Words) {
  struct C {
    std::string text;
    Words words;
  };
  const std::vector<C> cases = {
      {"get pods -n kube-system", {"get", "pods", "-n", "kube-system"}},
      {"  a \t b\r\nc  ", {"a", "b", "c"}},
      {"'a b' \"c d\"", {"a b", "c d"}},
      {"'a\\b'", {"a\\b"}},
      {"\"a\\\"b\\c\"", {"a\"bc"}},
      {"a\\ b", {"a b"}},
      {"pre'mid'\"post\"", {"premidpost"}},
      {"'' x", {"", "x"}},
      {"a #comment here\nb", {"a", "b"}},
      {"a#b", {"a#b"}},
      {"#only", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto r = SplitShellWords(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.words) << c.text;
  }
}

TEST(SplitShellWordsTest, Errors) {
  for (const char* text : {"get \"pods", "get 'pods", "a \"b\\"}) {
    auto r = SplitShellWords(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message(), "EOF found when expecting closing quote") << text;
  }
  auto r = SplitShellWords("get pods\\");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "EOF found after escape character");
}

TEST(FormatDurationTest, CompactForm) {
  using namespace std::chrono;
  struct C {
    nanoseconds d;
    std::string text;
  };
  const std::vector<C> cases = {
      {seconds(60), "1m0s"},
      {seconds(30), "30s"},
      {hours(1), "1h0m0s"},
      {milliseconds(1500), "1.5s"},
      {milliseconds(500), "500ms"},
      {nanoseconds(0), "0s"},
      {microseconds(1), "1µs"},
      {nanoseconds(1500), "1.5µs"},
      {nanoseconds(7), "7ns"},
      {seconds(3725), "1h2m5s"},
      {milliseconds(61001), "1m1.001s"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::FormatDuration(c.d), c.text);
}

}  // namespace
}  // namespace dozurazi::policy
