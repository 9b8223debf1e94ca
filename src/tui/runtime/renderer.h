#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/runtime/output.h"

namespace dozurazi::tui {

// Draws whole-screen views on a terminal, writing only the lines that differ
// from what is already on the screen. Each line is cut to the terminal width
// in display columns; a view taller than the terminal shows its last rows.
// The caller decides how often to draw (the program limits it to ~60 a second).
class Renderer {
 public:
  explicit Renderer(Output& out, int width = 80, int height = 24);

  // A new terminal size: the next frame repaints everything.
  void Resize(int width, int height);
  // The screen content is unknown (after a suspend): repaint on the next frame.
  void Invalidate();
  // Draws `view`; does nothing when it is the frame already shown.
  void Render(std::string_view view);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::vector<std::string> FitToScreen(std::string_view view);
  void WriteLine(std::string& buf, size_t row, const std::string& line) const;

  Output& out_;
  int width_;
  int height_;
  bool repaint_ = true;
  std::string last_view_;
  std::vector<std::string> shown_;      // rows on the screen, cut to the width
  std::vector<std::string> shown_raw_;  // the same rows as the view gave them
};

}  // namespace dozurazi::tui
