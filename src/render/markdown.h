#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>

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

// The reply drawn for the terminal: CommonMark with tables, strikethrough,
// task lists and autolinks. "## " sections are boxes with their title; code
// is shown as written; links are terminal hyperlinks with colours and carry
// their address after them without. Widths below 20 count as 20. Never fails;
// invalid UTF-8 is replaced and control characters other than tab, line feed
// and carriage return are dropped, so a reply cannot drive the terminal.
std::string RenderMarkdownSimple(std::string_view text, int64_t width, ColorProfile profile);

}  // namespace dozurazi::render
