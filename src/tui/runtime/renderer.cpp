#include "tui/runtime/renderer.h"

#include <algorithm>

#include "render/text_width.h"
#include "tui/runtime/text_width.h"

namespace dozurazi::tui {

namespace {
// Terminals that know it draw the frame at once instead of line by line.
constexpr std::string_view kBeginSync = "\x1b[?2026h";
constexpr std::string_view kEndSync = "\x1b[?2026l";
}  // namespace

Renderer::Renderer(Output& out, int width, int height)
    : out_(out), width_(std::max(width, 1)), height_(std::max(height, 1)) {}

void Renderer::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  Invalidate();
}

void Renderer::Invalidate() {
  repaint_ = true;
  last_view_.clear();
  shown_.clear();
  shown_raw_.clear();
}

std::vector<std::string> Renderer::FitToScreen(std::string_view view) {
  std::vector<std::string_view> raw;
  size_t start = 0;
  while (true) {
    size_t end = view.find('\n', start);
    raw.push_back(view.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  size_t first = raw.size() > static_cast<size_t>(height_) ? raw.size() - height_ : 0;
  std::vector<std::string> lines;
  std::vector<std::string> raw_kept;
  lines.reserve(raw.size() - first);
  raw_kept.reserve(raw.size() - first);
  for (size_t i = first; i < raw.size(); ++i) {
    size_t row = i - first;
    // Most rows are as they were: reuse their cut instead of measuring again.
    if (row < shown_raw_.size() && row < shown_.size() && shown_raw_[row] == raw[i]) {
      lines.push_back(shown_[row]);
    } else {
      lines.push_back(CutToWidth(raw[i], width_));
    }
    raw_kept.emplace_back(raw[i]);
  }
  shown_raw_ = std::move(raw_kept);
  return lines;
}

void Renderer::WriteLine(std::string& buf, size_t row, const std::string& line) const {
  buf += "\x1b[";
  buf += std::to_string(row + 1);
  buf += ";1H";
  buf += line;
  // Styles end with the line, so that erasing the rest uses plain cells.
  if (line.find('\x1b') != std::string::npos) buf += "\x1b[0m";
  // A line that fills the row leaves the cursor on its last cell, which an
  // erase would wipe.
  if (render::DisplayWidth(line) < width_) buf += "\x1b[K";
}

void Renderer::Render(std::string_view view) {
  if (!repaint_ && view == last_view_) return;
  std::vector<std::string> lines = FitToScreen(view);
  std::string buf(kBeginSync);
  if (repaint_) {
    buf += "\x1b[H\x1b[2J";
    shown_.clear();
  }
  for (size_t row = 0; row < lines.size(); ++row) {
    if (!repaint_ && row < shown_.size() && shown_[row] == lines[row]) continue;
    if (repaint_ && lines[row].empty()) continue;
    WriteLine(buf, row, lines[row]);
  }
  if (lines.size() < shown_.size()) {
    buf += "\x1b[" + std::to_string(lines.size() + 1) + ";1H\x1b[J";
  }
  buf += kEndSync;
  out_.Write(buf);
  shown_ = std::move(lines);
  last_view_.assign(view);
  repaint_ = false;
}

}  // namespace dozurazi::tui
