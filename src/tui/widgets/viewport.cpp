#include "tui/widgets/viewport.h"

#include <algorithm>

#include "tui/runtime/text_width.h"

namespace dozurazi::tui {

Viewport::Viewport(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

void Viewport::SetContent(std::string_view content) {
  SetContent({std::make_shared<const std::string>(content)});
}

namespace {

// One line made of pieces from consecutive blocks.
std::string Join(const std::vector<std::string_view>& pieces) {
  std::string out;
  for (std::string_view piece : pieces) out += piece;
  return out;
}

}  // namespace

void Viewport::SetContent(std::vector<std::shared_ptr<const std::string>> blocks) {
  std::vector<std::string_view> lines;
  std::deque<std::string> joined;
  // The pieces of the line not yet ended, from this block and earlier ones.
  std::vector<std::string_view> open;
  auto end_line = [&](std::string_view last) {
    if (open.empty() || (open.size() == 1 && last.empty())) {
      lines.push_back(open.empty() ? last : open.front());
      open.clear();
      return;
    }
    open.push_back(last);
    lines.emplace_back(joined.emplace_back(Join(open)));
    open.clear();
  };
  for (const auto& block : blocks) {
    if (!block) continue;
    std::string_view text = *block;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n', start)) {
      end_line(text.substr(start, end - start));
      start = end + 1;
    }
    if (start < text.size()) open.push_back(text.substr(start));
  }
  end_line({});
  // The old blocks go only now: a block may be held by both.
  blocks_ = std::move(blocks);
  joined_ = std::move(joined);
  lines_ = std::move(lines);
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
