#include "tui/widgets/viewport.h"

#include <algorithm>

#include "tui/runtime/text_width.h"

namespace dozurazi::tui {

Viewport::Viewport(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

void Viewport::SetContent(std::string_view content) {
  lines_.clear();
  size_t start = 0;
  while (true) {
    size_t end = content.find('\n', start);
    lines_.emplace_back(content.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  SetYOffset(offset_);
}

void Viewport::SetWidth(int width) {
  width_ = std::max(width, 0);
}

void Viewport::SetHeight(int height) {
  height_ = std::max(height, 0);
  SetYOffset(offset_);
}

int Viewport::MaxOffset() const {
  return std::max(0, TotalLineCount() - height_);
}

void Viewport::SetYOffset(int offset) {
  offset_ = std::clamp(offset, 0, MaxOffset());
}

std::string Viewport::View() const {
  std::string out;
  for (int row = 0; row < height_; ++row) {
    if (row > 0) out += '\n';
    size_t index = static_cast<size_t>(offset_) + static_cast<size_t>(row);
    if (index >= lines_.size()) continue;
    out += width_ > 0 ? CutToWidth(lines_[index], width_) : lines_[index];
  }
  return out;
}

}  // namespace dozurazi::tui
