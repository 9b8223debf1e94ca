#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "render/color_profile.h"

namespace dozurazi::render {

// The shared, width-bound Markdown renderer. The lock guards only the width;
// rendering runs unlocked on the caller's thread.
class MarkdownRenderer {
 public:
  explicit MarkdownRenderer(int64_t width = 80) : width_(width) {}

  // Widths of 0 or less are ignored.
  void SetWidth(int64_t width);
  int64_t Width() const;
  std::string Render(std::string_view text, ColorProfile profile) const;

 private:
  mutable std::shared_mutex mu_;
  int64_t width_;
};

// The process-wide renderer, made on first use with width 80.
MarkdownRenderer& GetMarkdownRenderer();

// `text` rendered at `width`: a pure function of its arguments, safe from any
// thread. The shared renderer is left at `width` for callers that render at
// "the current width" without knowing it.
std::string RenderMarkdown(std::string_view text, int64_t width, ColorProfile profile);

// Line-based rendering: "## " sections as boxes, "# " and "### " headings,
// numbered and bullet items, tables, paragraphs, inline styles. Widths below 20
// count as 20. Never fails; invalid UTF-8 is replaced and control characters
// other than tab, line feed and carriage return are dropped, so a reply cannot
// drive the terminal.
std::string RenderMarkdownSimple(std::string_view text, int64_t width, ColorProfile profile);

// One "## " section; `content` views the lines given to groupBySections.
struct markdownSection {
  std::string header;
  std::vector<std::string_view> content;
};

std::vector<markdownSection> groupBySections(const std::vector<std::string_view>& lines);

std::string renderSection(std::string_view header, const std::vector<std::string_view>& lines,
                          int64_t width, ColorProfile profile);

// Code spans, status words, bold and italic spans of one line.
std::string renderInlineStyles(std::string_view line, ColorProfile profile);

std::string colorizeStatusIndicators(std::string_view text, ColorProfile profile);

}  // namespace dozurazi::render
