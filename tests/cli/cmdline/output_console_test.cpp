#include "cli/cmdline/output_console.h"

#include <gtest/gtest.h>

namespace dozurazi::cli {
namespace {

// Only an unfinished character is held back for the next write.
TEST(OutputConsoleTest, CompleteUtf8PrefixHoldsBackOnlyAnUnfinishedCharacter) {
  const struct {
    std::string text;
    std::size_t complete;
  } cases[] = {
      {"", 0},
      {"plain\n", 6},
      {"\xe2\x9c\x93", 3},      // ✓ whole
      {"ok \xe2\x9c", 3},       // ✓ missing its last byte
      {"ok \xe2", 3},           // only the lead
      {"\xf0\x9f\x93", 0},      // a four-byte emoji, three come
      {"\xf0\x9f\x93\x8a", 4},  // and whole
      {"\xc3\xa9\xc3", 2},      // é then a lead
      {"\x1b[1m", 4},           // escape sequences are ASCII
      {"\x80\x80\x80\x80", 4},  // stray continuation bytes are not held
      {"\xff", 1},              // nor a byte that starts nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompleteUtf8Prefix(c.text), c.complete) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace dozurazi::cli
