#include "render/color_profile.h"

#include <gtest/gtest.h>

namespace dozurazi::render {
namespace {

TEST(DetectColorProfile, Table) {
  struct Case {
    const char* name;
    bool terminal;
    EnvMap env;
    ColorProfile want;
  };
  const Case cases[] = {
      {"not a terminal", false, {{"TERM", "xterm-256color"}}, ColorProfile::kNone},
      {"dumb terminal", true, {{"TERM", "dumb"}, {"COLORTERM", "truecolor"}}, ColorProfile::kNone},
      {"forced on a pipe", false, {{"CLICOLOR_FORCE", "1"}}, ColorProfile::kANSI16},
      {"forced on dumb", true, {{"TERM", "dumb"}, {"CLICOLOR_FORCE", "1"}}, ColorProfile::kANSI16},
      {"force of zero is no force", false, {{"CLICOLOR_FORCE", "0"}}, ColorProfile::kNone},
      {"empty force is no force", false, {{"CLICOLOR_FORCE", ""}}, ColorProfile::kNone},
      {"NO_COLOR beats force",
       true,
       {{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}, {"COLORTERM", "truecolor"}},
       ColorProfile::kNone},
      {"empty NO_COLOR ignored",
       true,
       {{"NO_COLOR", ""}, {"TERM", "xterm"}},
       ColorProfile::kANSI16},
      {"truecolor",
       true,
       {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}},
       ColorProfile::kTrueColor},
      {"24bit", true, {{"COLORTERM", "24bit"}}, ColorProfile::kTrueColor},
      {"256 colours", true, {{"TERM", "screen-256color"}}, ColorProfile::kANSI256},
      {"plain xterm", true, {{"TERM", "xterm"}}, ColorProfile::kANSI16},
      {"no TERM at all", true, {}, ColorProfile::kANSI16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectColorProfile(c.terminal, c.env), c.want) << c.name;
  }
}

TEST(ColorParams, ByProfile) {
  RGB primary{0x5F, 0xFF, 0xD2};
  EXPECT_EQ(ColorParams(primary, ColorProfile::kTrueColor, false), "38;2;95;255;210");
  EXPECT_EQ(ColorParams(primary, ColorProfile::kTrueColor, true), "48;2;95;255;210");
  EXPECT_EQ(ColorParams(primary, ColorProfile::kNone, false), "");
  // Cube entries and greys map to themselves; others to the nearest.
  EXPECT_EQ(ColorParams(primary, ColorProfile::kANSI256, false), "38;5;86");
  EXPECT_EQ(NearestANSI256({0x6B, 0x72, 0x80}), 243);  // muted grey
  EXPECT_EQ(NearestANSI256({0, 0, 0}), 16);
  EXPECT_EQ(NearestANSI256({255, 255, 255}), 231);
  EXPECT_EQ(ColorParams({255, 0, 0}, ColorProfile::kANSI16, false), "91");
  EXPECT_EQ(ColorParams({0xFF, 0x6E, 0x6E}, ColorProfile::kANSI16, true), "101");
  EXPECT_EQ(ColorParams({0, 0, 0}, ColorProfile::kANSI16, false), "30");
  EXPECT_EQ(ColorParams({205, 0, 0}, ColorProfile::kANSI16, false), "31");
  EXPECT_EQ(ColorParams(primary, ColorProfile::kANSI16, false), "96");
  EXPECT_EQ(ColorParams({0x6B, 0x72, 0x80}, ColorProfile::kANSI16, false), "90");
  EXPECT_EQ(ColorParams({0xE6, 0xE6, 0xE6}, ColorProfile::kANSI16, false), "97");
  EXPECT_EQ(ColorParams({0xFF, 0xCC, 0x00}, ColorProfile::kANSI16, false), "93");
}

TEST(ParseHexColor, AcceptsOnlySevenByteHex) {
  EXPECT_EQ(ParseHexColor("#1a1b1e"), (RGB{0x1a, 0x1b, 0x1e}));
  EXPECT_FALSE(ParseHexColor("1a1b1e"));
  EXPECT_FALSE(ParseHexColor("#1a1b1"));
  EXPECT_FALSE(ParseHexColor("#1a1b1g"));
}

}  // namespace
}  // namespace dozurazi::render
