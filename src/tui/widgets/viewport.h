#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tui/runtime/command.h"

namespace dozurazi::tui {

// A window of `height` rows onto lines of text, scrolled by a vertical offset
// that always stays within the content.
class Viewport {
 public:
  Viewport(int width = 0, int height = 0);

  void SetContent(std::string_view content);
  // The content as the concatenation of these texts, which the view holds
  // instead of copying: a transcript's cached renderings are kept once.
  void SetContent(std::vector<std::shared_ptr<const std::string>> blocks);
  void SetWidth(int width);
  void SetHeight(int height);
  int width() const { return width_; }
  int height() const { return height_; }

  int YOffset() const { return offset_; }
  void SetYOffset(int offset);
  int TotalLineCount() const { return static_cast<int>(lines_.size()); }

  void LineUp(int n = 1) { SetYOffset(offset_ - n); }
  void LineDown(int n = 1) { SetYOffset(offset_ + n); }
  void HalfViewUp() { LineUp(HalfView()); }
  void HalfViewDown() { LineDown(HalfView()); }
  void GotoTop() { SetYOffset(0); }
  void GotoBottom() { SetYOffset(MaxOffset()); }

  bool AtTop() const { return offset_ <= 0; }
  bool AtBottom() const { return offset_ >= MaxOffset(); }
  // At most `lines` content lines lie below the view.
  bool NearBottom(int lines) const { return TotalLineCount() - offset_ - height_ <= lines; }

  // The viewport reacts to no message by itself; its owner scrolls it.
  Cmd Update(const Msg&) { return {}; }
  // Exactly `height` rows (blank ones under short content), each cut to the width.
  std::string View() const;

 private:
  int MaxOffset() const;
  int HalfView() const { return std::max(1, height_ / 2); }

  // The lines point into the held blocks; a line that runs across two
  // blocks is joined into `joined_`, whose elements never move.
  std::vector<std::shared_ptr<const std::string>> blocks_;
  std::deque<std::string> joined_;
  std::vector<std::string_view> lines_{""};
  int width_;
  int height_;
  int offset_ = 0;
};

}  // namespace dozurazi::tui
