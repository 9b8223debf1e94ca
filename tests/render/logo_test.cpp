#include "render/logo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dozurazi::render {
namespace {

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(s.substr(start, nl - start));
  }
  out.push_back(s.substr(start));
  return out;
}

// Marks every coloured piece so the row layout can be checked exactly.
std::string bracket(std::string_view text, std::string_view) {
  return "[" + std::string(text) + "]";
}

TEST(HexColorRGB, ParsesAndRejects) {
  struct Case {
    std::string_view input;
    HexRGB want;
  };
  const Case cases[] = {
      {"#5FFFD2", {95, 255, 210, true}},
      {"#FF6E6E", {255, 110, 110, true}},
      {"#ff6e6e", {255, 110, 110, true}},
      {"5FFFD2", {}},
      {"#5FFFD", {}},
      {"#5FFFD2A", {}},
      {"#5FFGZ2", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    HexRGB got = hexColorRGB(c.input);
    EXPECT_EQ(got.ok, c.want.ok) << c.input;
    EXPECT_EQ(got.r, c.want.r) << c.input;
    EXPECT_EQ(got.g, c.want.g) << c.input;
    EXPECT_EQ(got.b, c.want.b) << c.input;
  }
}

TEST(BuildLogoRows, SpacingBetweenMarkAndLetters) {
  auto rows = buildLogoRows(bracket);
  EXPECT_EQ(rows[0], "[ ░ ▒ ]  [█  █] [█▀▀▀] [▀▄▄▀] [█   ] [▄▀▀▄] [█▀▀█]   [▄▀▀▄] [▀█▀]");
  EXPECT_EQ(rows[1], "[ ▄▀▄ ]  [▀▄▄▀] [█▀▀ ] [▄▀▀▄] [█   ] [█▀▀█] [█▀█ ]   [█▀▀█] [ █ ]");
  EXPECT_EQ(rows[2], "[▀▀▀▀▀]  [ ▀▀ ] [▀▀▀▀] [▀  ▀] [▀▀▀▀] [▀  ▀] [▀ ▀▀]   [▀  ▀] [▀▀▀]");
}

TEST(BuildLogoRows, ColoursEachPieceByItsRole) {
  std::vector<std::string> colors;
  buildLogoRows([&](std::string_view text, std::string_view color) {
    colors.emplace_back(color);
    return std::string(text);
  });
  ASSERT_EQ(colors.size(), 27u);  // mark + 8 glyphs, three rows
  EXPECT_EQ(colors[0], "#FF6E6E");
  for (size_t i = 1; i <= 6; ++i) EXPECT_EQ(colors[i], "#5FFFD2") << i;
  EXPECT_EQ(colors[7], "#E6E6E6");
  EXPECT_EQ(colors[8], "#E6E6E6");
}

TEST(LogoANSI, RowsAndPrefix) {
  std::string plain = LogoANSI("");
  auto rows = splitLines(plain);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rfind("\x1b[1m\x1b[38;2;255;110;110m ░ ▒ \x1b[0m  ", 0), 0u);
  EXPECT_NE(rows[0].find("\x1b[1m\x1b[38;2;95;255;210m█▀▀▀\x1b[0m"), std::string::npos);
  EXPECT_NE(rows[0].find("\x1b[1m\x1b[38;2;230;230;230m▀█▀\x1b[0m"), std::string::npos);
  EXPECT_NE(plain.back(), '\n');

  auto indented = splitLines(LogoANSI("  "));
  ASSERT_EQ(indented.size(), 3u);
  for (size_t r = 0; r < 3; ++r) EXPECT_EQ(indented[r], "  " + rows[r]);
}

TEST(RenderExitBanner, EmptyThreadGivesNothing) {
  EXPECT_EQ(RenderExitBanner("", ""), "");
  EXPECT_EQ(RenderExitBanner("", "A title"), "");
}

TEST(RenderExitBanner, WithoutTitleResumeFollowsLogo) {
  EXPECT_EQ(RenderExitBanner("t-1", ""),
            "\n" + LogoANSI("  ") +
                "\n\n  \x1b[2mResume  \x1b[0m\x1b[1mdozurazi chat start --thread t-1\x1b[0m\n");
}

TEST(RenderExitBanner, TitleCutAtSixtyBytes) {
  auto sessionLine = [](const std::string& banner) {
    auto lines = splitLines(banner);
    return lines.at(5);  // "", three logo rows, "", then the session line
  };
  std::string sixty(60, 't');
  EXPECT_EQ(sessionLine(RenderExitBanner("id", sixty)),
            "  \x1b[2mSession \x1b[0m\x1b[1m" + sixty + "\x1b[0m");
  std::string sixty_one(61, 't');
  EXPECT_EQ(sessionLine(RenderExitBanner("id", sixty_one)),
            "  \x1b[2mSession \x1b[0m\x1b[1m" + std::string(59, 't') + "…\x1b[0m");
  // A cut that would fall inside "é" (bytes 59-60) keeps the whole character out.
  std::string accented = std::string(58, 't') + "é" + "xx";
  EXPECT_EQ(sessionLine(RenderExitBanner("id", accented)),
            "  \x1b[2mSession \x1b[0m\x1b[1m" + std::string(58, 't') + "…\x1b[0m");
}

TEST(FormatLogoTUI, PlainProfileIsTheBareLogo) {
  auto plain = buildLogoRows([](std::string_view t, std::string_view) { return std::string(t); });
  EXPECT_EQ(FormatLogoTUI(ColorProfile::kNone), plain[0] + "\n" + plain[1] + "\n" + plain[2]);
  EXPECT_NE(FormatLogoTUI(ColorProfile::kTrueColor).find("\x1b["), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::render
