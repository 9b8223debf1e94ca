#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "render/text_width.h"
#include "tui/runtime/output.h"

namespace dozurazi::tui::testing {

// An in-memory terminal that understands what the renderer writes (cursor
// moves, erases, text with wide characters and auto-wrap) and ignores style
// sequences, so tests compare the screen a user would see.
class FakeTerminal : public Output {
 public:
  FakeTerminal(int width, int height) { Resize(width, height); }

  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    cells_.assign(height, std::vector<std::string>(width, " "));
    row_ = col_ = 0;
  }

  void Write(std::string_view bytes) override {
    bytes_written_ += bytes.size();
    for (size_t i = 0; i < bytes.size();) {
      render::TextUnit unit = render::NextTextUnit(bytes, i);
      std::string_view piece = bytes.substr(i, unit.length);
      i += unit.length;
      if (unit.escape) {
        Escape(piece);
      } else if (unit.columns > 0) {
        Put(piece, unit.columns);
      }
    }
  }

  // The screen as lines with trailing blanks removed.
  std::vector<std::string> Screen() const {
    std::vector<std::string> lines;
    for (const auto& row : cells_) {
      std::string line;
      for (const auto& cell : row) line += cell;
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }

  // Rows that text was written to since the last call.
  std::set<int> TakeTouchedRows() { return std::exchange(touched_, {}); }
  size_t bytes_written() const { return bytes_written_; }

 private:
  void Put(std::string_view glyph, int columns) {
    if (wrap_pending_ || col_ + columns > width_) {
      // Auto-wrap: a renderer that lets this happen leaves garbage behind.
      wrap_pending_ = false;
      col_ = 0;
      if (++row_ >= height_) row_ = height_ - 1;
    }
    touched_.insert(row_);
    cells_[row_][col_] = std::string(glyph);
    if (columns == 2 && col_ + 1 < width_) cells_[row_][col_ + 1] = "";
    col_ += columns;
    if (col_ >= width_) {
      col_ = width_ - 1;
      wrap_pending_ = true;
    }
  }

  void Escape(std::string_view seq) {
    if (seq.size() < 3 || seq[1] != '[') return;
    char final = seq.back();
    std::string params(seq.substr(2, seq.size() - 3));
    if (!params.empty() && params[0] == '?') return;
    wrap_pending_ = false;
    if (final == 'H') {
      int row = 1, col = 1;
      if (!params.empty()) std::sscanf(params.c_str(), "%d;%d", &row, &col);
      row_ = std::clamp(row - 1, 0, height_ - 1);
      col_ = std::clamp(col - 1, 0, width_ - 1);
    } else if (final == 'K') {
      for (int c = col_; c < width_; ++c) cells_[row_][c] = " ";
    } else if (final == 'J') {
      int from = params == "2" ? 0 : row_;
      if (params != "2") {
        for (int c = col_; c < width_; ++c) cells_[row_][c] = " ";
        ++from;
      }
      for (int r = from; r < height_; ++r) cells_[r].assign(width_, " ");
    }
  }

  int width_ = 0, height_ = 0;
  int row_ = 0, col_ = 0;
  bool wrap_pending_ = false;
  std::vector<std::vector<std::string>> cells_;
  std::set<int> touched_;
  size_t bytes_written_ = 0;
};

}  // namespace dozurazi::tui::testing
