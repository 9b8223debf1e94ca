#include "render/style.h"

#include <gtest/gtest.h>

namespace dozurazi::render {
namespace {

constexpr auto kPlain = ColorProfile::kNone;
constexpr auto kTrue = ColorProfile::kTrueColor;

TEST(Style, InlineAttributes) {
  Style s = Style().Foreground("#5FFFD2").Bold();
  EXPECT_EQ(s.Render("hi", kTrue), "\x1b[1;38;2;95;255;210mhi\x1b[0m");
  EXPECT_EQ(s.Render("hi", kPlain), "hi");
  EXPECT_EQ(Style().Italic().Blink().Background("#1a1b1e").Render("x", kTrue),
            "\x1b[3;5;48;2;26;27;30mx\x1b[0m");
  EXPECT_EQ(s.Render("", kTrue), "");
  EXPECT_EQ(Style().Foreground("not a colour").Render("x", kTrue), "x");
  EXPECT_EQ(s.Render("hi", ColorProfile::kANSI256), "\x1b[1;38;5;86mhi\x1b[0m");
}

TEST(Style, ReopensAfterInnerReset) {
  Style bold = Style().Bold();
  EXPECT_EQ(bold.Render("a \x1b[3mb\x1b[0m c", kTrue), "\x1b[1ma \x1b[3mb\x1b[0m\x1b[1m c\x1b[0m");
}

TEST(Style, LinesPaddedToTheBlock) {
  EXPECT_EQ(Style().Render("a\nbbb", kPlain), "a  \nbbb");
  EXPECT_EQ(Style().Padding(0, 1).Render("ab", kPlain), " ab ");
  EXPECT_EQ(Style().Padding(1, 2).Render("ab", kPlain), "      \n  ab  \n      ");
  EXPECT_EQ(Style().Render("a\tb\nc", kPlain), "a    b\nc     ");  // blocks expand tabs
  EXPECT_EQ(Style().Bold().Render("a\tb", kPlain), "a\tb");        // inline text is kept
  // The background covers the padding.
  EXPECT_EQ(Style().Background("#000000").Padding(0, 1).Render("x", kTrue),
            "\x1b[48;2;0;0;0m x \x1b[0m");
}

TEST(Style, RoundedBorderAndMargins) {
  Style box = Style().WithBorder(kRoundedBorder).Padding(0, 1);
  EXPECT_EQ(box.Render("hi\nthere", kPlain),
            "╭───────╮\n"
            "│ hi    │\n"
            "│ there │\n"
            "╰───────╯");
  EXPECT_EQ(Style().WithBorder(kRoundedBorder).BorderForeground("#FF6E6E").Render("x", kTrue),
            "\x1b[38;2;255;110;110m╭─╮\x1b[0m\n"
            "\x1b[38;2;255;110;110m│\x1b[0mx\x1b[38;2;255;110;110m│\x1b[0m\n"
            "\x1b[38;2;255;110;110m╰─╯\x1b[0m");
  EXPECT_EQ(Style().MarginTop(1).MarginLeft(2).MarginBottom(1).Render("ab", kPlain),
            "    \n  ab\n    ");
}

TEST(Style, WidthWrapsInsideThePadding) {
  Style s = Style().WithBorder(kRoundedBorder).Padding(0, 2).Width(10);
  EXPECT_EQ(s.Render("one two three", kPlain),
            "╭──────────╮\n"
            "│  one     │\n"
            "│  two     │\n"
            "│  three   │\n"
            "╰──────────╯");
  // A word longer than the room is cut so the box keeps its width.
  EXPECT_EQ(Style().Width(4).Render("abcdefgh", kPlain), "abcd\nefgh");
  EXPECT_EQ(Style().Width(4).Render("", kPlain), "    ");
}

TEST(Join, HorizontalCentresTheShorterBlock) {
  EXPECT_EQ(JoinHorizontal(Position::kCenter, {"a\nb\nc", "xy"}), "a  \nbxy\nc  ");
  EXPECT_EQ(JoinHorizontal(Position::kTop, {"a\nb\nc\nd", "xy\nz"}), "axy\nbz \nc  \nd  ");
  EXPECT_EQ(JoinHorizontal(Position::kCenter, {"a\nb\nc\nd", "x"}), "a \nbx\nc \nd ");
  EXPECT_EQ(JoinHorizontal(Position::kBottom, {"a\nb", "x"}), "a \nbx");
  EXPECT_EQ(JoinHorizontal(Position::kTop, {"\x1b[1mab\x1b[0m", "c"}), "\x1b[1mab\x1b[0mc");
}

TEST(Join, VerticalAligns) {
  EXPECT_EQ(JoinVertical(kLeft, {"abcd", "x"}), "abcd\nx   ");
  EXPECT_EQ(JoinVertical(Position::kCenter, {"abcd", "x"}), "abcd\n x  ");
  EXPECT_EQ(JoinVertical(kRight, {"abcd", "x"}), "abcd\n   x");
}

}  // namespace
}  // namespace dozurazi::render
