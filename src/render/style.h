#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/color_profile.h"

namespace dozurazi::render {

// The glyphs of a box border.
struct Border {
  std::string_view top, bottom, left, right;
  std::string_view top_left, top_right, bottom_left, bottom_right;
};

// "─" and "│" with rounded corners.
inline constexpr Border kRoundedBorder = {"─", "─", "│", "│", "╭", "╮", "╰", "╯"};

// A text style: colours, attributes, padding, margins, a border and a width.
// A value type: every setter returns a changed copy, so named styles are
// built once from an empty style and only read afterwards.
//
// Render lays the text out as a block: lines are padded to the widest (or,
// with a width, word-wrapped to the width less the horizontal padding), then
// padding, border and margins are added around them. Colour and attribute
// sequences follow the profile; with kNone only the layout remains.
class Style {
 public:
  Style Foreground(std::string_view hex) const;
  Style Background(std::string_view hex) const;
  Style Bold(bool on = true) const;
  Style Italic(bool on = true) const;
  Style Blink(bool on = true) const;
  Style Underline(bool on = true) const;
  Style Strikethrough(bool on = true) const;
  // Rows above and below, columns left and right.
  Style Padding(int vertical, int horizontal) const;
  Style Padding(int top, int right, int bottom, int left) const;
  Style Margin(int top, int right, int bottom, int left) const;
  Style MarginTop(int rows) const;
  Style MarginBottom(int rows) const;
  Style MarginLeft(int columns) const;
  // The border on all four sides.
  Style WithBorder(const Border& border) const;
  Style BorderForeground(std::string_view hex) const;
  // Columns of text plus padding, without border and margins; 0 for none.
  Style Width(int columns) const;

  std::string Render(std::string_view text, ColorProfile profile) const;
  // Render appended to `out`, which saves a temporary when building larger text.
  void RenderTo(std::string& out, std::string_view text, ColorProfile profile) const;
  // RenderTo for a text whose line widths the caller has already measured:
  // `widths` holds DisplayWidth of each line of `text`, which has no tab
  // (a negative or missing entry: that line is measured here).
  // Saves measuring long styled lines a second time.
  void RenderMeasuredTo(std::string& out, std::string_view text, std::span<const int> widths,
                        ColorProfile profile) const;

 private:
  struct Sides {
    int top = 0, right = 0, bottom = 0, left = 0;
  };

  bool IsInlineOnly() const;
  // The block layout of `text` (tabs already expanded); `widths`, when not
  // empty, are the lines' display widths.
  void LayoutTo(std::string& out, std::string_view text, std::span<const int> widths,
                ColorProfile profile) const;
  // The opening sequences per profile are built when colours or attributes
  // change, so rendering never formats them.
  void refresh();
  std::string BuildTextOpen(ColorProfile profile) const;
  std::string BuildBorderOpen(ColorProfile profile) const;
  const std::string& TextOpen(ColorProfile profile) const;
  const std::string& BorderOpen(ColorProfile profile) const;

  std::optional<RGB> fg_, bg_, border_fg_;
  bool bold_ = false, italic_ = false, blink_ = false, underline_ = false, strike_ = false;
  Sides padding_, margin_;
  std::optional<Border> border_;
  int width_ = 0;
  std::array<std::string, 4> text_open_, border_open_;
};

enum class Position { kTop, kCenter, kBottom };
inline constexpr Position kLeft = Position::kTop;
inline constexpr Position kRight = Position::kBottom;

// Blocks side by side; shorter blocks are padded with blank rows placed by
// `align` (top, centre or bottom) and every block keeps its own width.
std::string JoinHorizontal(Position align, const std::vector<std::string_view>& blocks);

// Blocks one under another, lines padded to the widest block by `align`
// (left, centre or right).
std::string JoinVertical(Position align, const std::vector<std::string_view>& blocks);

}  // namespace dozurazi::render
