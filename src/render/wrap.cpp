#include "render/wrap.h"

#include <algorithm>

#include "render/text_width.h"

namespace dozurazi::render {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// The SGR sequences in effect after `text`, given those in effect before it.
void TrackSGR(std::string_view text, std::string& active) {
  for (size_t i = text.find('\x1b'); i != std::string_view::npos; i = text.find('\x1b', i)) {
    size_t n = EscapeSequenceLength(text, i);
    std::string_view seq = text.substr(i, n);
    if (IsSGRReset(seq)) {
      active.clear();
    } else if (seq.size() > 2 && seq[1] == '[' && seq.back() == 'm') {
      active += seq;
    }
    i += n;
  }
}

// Builds the output lines of one input line, carrying open colours across breaks.
class LineBuilder {
 public:
  explicit LineBuilder(std::string& out) : out_(out) {}

  void Append(std::string_view piece, int columns) {
    out_ += piece;
    columns_ += columns;
    if (piece.find('\x1b') != std::string_view::npos) TrackSGR(piece, active_);
  }
  void Break() {
    if (!active_.empty()) out_ += kReset;
    out_ += '\n';
    out_ += active_;
    columns_ = 0;
  }
  int columns() const { return columns_; }

 private:
  std::string& out_;
  std::string active_;
  int columns_ = 0;
};

bool FitsUnchanged(std::string_view line, int width) {
  // Every column takes at least one byte, so a short escape-free line fits.
  return line.size() <= static_cast<size_t>(width) && line.find('\x1b') == std::string_view::npos;
}

void WordWrapLine(std::string_view line, int width, std::string& out) {
  if (FitsUnchanged(line, width)) {
    out += line;
    return;
  }
  LineBuilder builder(out);
  bool first_line = true;
  int spaces = 0;
  size_t word_start = 0, word_end = 0;
  int word_columns = 0;

  auto flush_word = [&] {
    if (word_end == word_start) return;
    std::string_view word = line.substr(word_start, word_end - word_start);
    if (word_columns == 0) {
      // Bare escape sequences and zero-width characters take no room; the
      // spaces before them stay pending.
      builder.Append(word, 0);
      word_start = word_end;
      return;
    }
    if (builder.columns() == 0) {
      // Indentation at the start of the line stays when it fits; spaces
      // before a word that opens a wrapped line are dropped.
      if (first_line && spaces > 0 && spaces + word_columns <= width) {
        builder.Append(std::string(static_cast<size_t>(spaces), ' '), spaces);
      }
      builder.Append(word, word_columns);
    } else if (builder.columns() + spaces + word_columns <= width) {
      builder.Append(std::string(static_cast<size_t>(spaces), ' '), spaces);
      builder.Append(word, word_columns);
    } else {
      builder.Break();
      first_line = false;
      builder.Append(word, word_columns);
    }
    spaces = 0;
    word_start = word_end;
    word_columns = 0;
  };

  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      flush_word();
      ++spaces;
      word_start = word_end = ++i;
      continue;
    }
    TextUnit unit = NextTextUnit(line, i);
    i += unit.length;
    word_end = i;
    word_columns += unit.columns;
    if (line[i - 1] == '-' && unit.length == 1) flush_word();  // a break may follow a hyphen
  }
  flush_word();
  // Trailing spaces are kept as far as they fit.
  int room = std::max(0, width - builder.columns());
  int kept = std::min(spaces, room);
  if (kept > 0) builder.Append(std::string(static_cast<size_t>(kept), ' '), kept);
}

void HardWrapLine(std::string_view line, int width, std::string& out) {
  if (FitsUnchanged(line, width) || DisplayWidth(line) <= width) {
    out += line;
    return;
  }
  LineBuilder builder(out);
  for (size_t i = 0; i < line.size();) {
    TextUnit unit = NextTextUnit(line, i);
    if (unit.columns > 0 && builder.columns() > 0 && builder.columns() + unit.columns > width) {
      builder.Break();
    }
    builder.Append(line.substr(i, unit.length), unit.columns);
    i += unit.length;
  }
}

template <typename LineFn>
std::string EachLine(std::string_view text, LineFn&& fn) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    fn(text.substr(start, nl == std::string_view::npos ? nl : nl - start), out);
    if (nl == std::string_view::npos) return out;
    out += '\n';
    start = nl + 1;
  }
}

}  // namespace

std::string WordWrap(std::string_view text, int width) {
  if (width < 1) return std::string(text);
  return EachLine(
      text, [width](std::string_view line, std::string& out) { WordWrapLine(line, width, out); });
}

std::string HardWrap(std::string_view text, int width) {
  if (width < 1) return std::string(text);
  return EachLine(
      text, [width](std::string_view line, std::string& out) { HardWrapLine(line, width, out); });
}

}  // namespace dozurazi::render
