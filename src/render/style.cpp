#include "render/style.h"

#include <algorithm>
#include <cassert>
#include <deque>

#include "render/text_width.h"
#include "render/wrap.h"

namespace dozurazi::render {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// `fn` for every line of `text`, without collecting them first.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      fn(text.substr(start));
      return;
    }
    fn(text.substr(start, nl - start));
    start = nl + 1;
  }
}

std::string Spaces(int n) {
  return std::string(static_cast<size_t>(std::max(0, n)), ' ');
}

// `s` n times appended to `out`, by doubling: a few copies instead of n.
void AppendRepeated(std::string& out, std::string_view s, int n) {
  if (n <= 0 || s.empty()) return;
  const size_t start = out.size(), total = s.size() * static_cast<size_t>(n);
  out.reserve(start + total);
  out += s;
  while (out.size() - start < total) {
    out.append(out, start, std::min(out.size() - start, total - (out.size() - start)));
  }
}

// `body` in the style opened by `open`. Resets inside the body (from styled
// pieces within it) would end this style early, so it is reopened after each.
void AppendStyled(std::string& out, std::string_view body, std::string_view open) {
  if (open.empty() || body.empty()) {
    out += body;
    return;
  }
  out += open;
  size_t start = 0;
  for (size_t esc = body.find('\x1b'); esc != std::string_view::npos;
       esc = body.find('\x1b', esc)) {
    size_t n = EscapeSequenceLength(body, esc);
    if (IsSGRReset(body.substr(esc, n))) {
      out += body.substr(start, esc + n - start);
      out += open;
      start = esc + n;
    }
    esc += n;
  }
  out += body.substr(start);
  out += kReset;
}

bool HasLineBreak(std::string_view text) {
  return text.find('\n') != std::string_view::npos;
}

std::string ExpandTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\t') {
      out += "    ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Style Style::Foreground(std::string_view hex) const {
  Style s = *this;
  s.fg_ = ParseHexColor(hex);
  s.refresh();
  return s;
}
Style Style::Background(std::string_view hex) const {
  Style s = *this;
  s.bg_ = ParseHexColor(hex);
  s.refresh();
  return s;
}
Style Style::Bold(bool on) const {
  Style s = *this;
  s.bold_ = on;
  s.refresh();
  return s;
}
Style Style::Italic(bool on) const {
  Style s = *this;
  s.italic_ = on;
  s.refresh();
  return s;
}
Style Style::Blink(bool on) const {
  Style s = *this;
  s.blink_ = on;
  s.refresh();
  return s;
}
Style Style::Underline(bool on) const {
  Style s = *this;
  s.underline_ = on;
  s.refresh();
  return s;
}
Style Style::Strikethrough(bool on) const {
  Style s = *this;
  s.strike_ = on;
  s.refresh();
  return s;
}
Style Style::Padding(int vertical, int horizontal) const {
  return Padding(vertical, horizontal, vertical, horizontal);
}
Style Style::Padding(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.padding_ = {std::max(0, top), std::max(0, right), std::max(0, bottom), std::max(0, left)};
  return s;
}
Style Style::Margin(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.margin_ = {std::max(0, top), std::max(0, right), std::max(0, bottom), std::max(0, left)};
  return s;
}
Style Style::MarginTop(int rows) const {
  return Margin(rows, margin_.right, margin_.bottom, margin_.left);
}
Style Style::MarginBottom(int rows) const {
  return Margin(margin_.top, margin_.right, rows, margin_.left);
}
Style Style::MarginLeft(int columns) const {
  return Margin(margin_.top, margin_.right, margin_.bottom, columns);
}
Style Style::WithBorder(const Border& border) const {
  Style s = *this;
  s.border_ = border;
  return s;
}
Style Style::BorderForeground(std::string_view hex) const {
  Style s = *this;
  s.border_fg_ = ParseHexColor(hex);
  s.refresh();
  return s;
}
Style Style::Width(int columns) const {
  Style s = *this;
  s.width_ = std::max(0, columns);
  return s;
}

bool Style::IsInlineOnly() const {
  return padding_.top == 0 && padding_.right == 0 && padding_.bottom == 0 && padding_.left == 0 &&
         margin_.top == 0 && margin_.right == 0 && margin_.bottom == 0 && margin_.left == 0 &&
         !border_ && width_ == 0;
}

void Style::refresh() {
  for (auto profile : {ColorProfile::kNone, ColorProfile::kANSI16, ColorProfile::kANSI256,
                       ColorProfile::kTrueColor}) {
    text_open_[static_cast<size_t>(profile)] = BuildTextOpen(profile);
    border_open_[static_cast<size_t>(profile)] = BuildBorderOpen(profile);
  }
}

const std::string& Style::TextOpen(ColorProfile profile) const {
  return text_open_[static_cast<size_t>(profile)];
}

const std::string& Style::BorderOpen(ColorProfile profile) const {
  return border_open_[static_cast<size_t>(profile)];
}

std::string Style::BuildTextOpen(ColorProfile profile) const {
  if (profile == ColorProfile::kNone) return "";
  std::string params;
  auto add = [&](std::string_view p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  if (bold_) add("1");
  if (italic_) add("3");
  if (underline_) add("4");
  if (blink_) add("5");
  if (strike_) add("9");
  if (fg_) add(ColorParams(*fg_, profile, false));
  if (bg_) add(ColorParams(*bg_, profile, true));
  return params.empty() ? "" : "\x1b[" + params + "m";
}

std::string Style::BuildBorderOpen(ColorProfile profile) const {
  if (profile == ColorProfile::kNone || !border_fg_) return "";
  return "\x1b[" + ColorParams(*border_fg_, profile, false) + "m";
}

std::string Style::Render(std::string_view text, ColorProfile profile) const {
  std::string out;
  RenderTo(out, text, profile);
  return out;
}

void Style::RenderTo(std::string& out, std::string_view text, ColorProfile profile) const {
  const std::string& open = TextOpen(profile);
  // A one-line text without layout is only coloured: its characters, tabs
  // included, stay exactly as they are (table cells count on that).
  if (IsInlineOnly() && !HasLineBreak(text)) {
    AppendStyled(out, text, open);
    return;
  }

  if (text.find('\t') != std::string_view::npos) {
    LayoutTo(out, ExpandTabs(text), {}, profile);
  } else {
    LayoutTo(out, text, {}, profile);
  }
}

void Style::RenderMeasuredTo(std::string& out, std::string_view text, std::span<const int> widths,
                             ColorProfile profile) const {
  if ((IsInlineOnly() && !HasLineBreak(text)) || text.find('\t') != std::string_view::npos) {
    RenderTo(out, text, profile);  // nothing to measure, or widths of a text yet to expand
    return;
  }
  LayoutTo(out, text, widths, profile);
}

void Style::LayoutTo(std::string& out, std::string_view source, std::span<const int> widths,
                     ColorProfile profile) const {
  const std::string& open = TextOpen(profile);
  // Lines with their widths; only lines wider than the room are wrapped.
  struct Line {
    std::string_view text;
    int width;
  };
  std::vector<Line> lines;
  lines.reserve(!widths.empty()
                    ? widths.size()
                    : static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1);
  // Owns the wrapped pieces `lines` points into; made only when a line is
  // wrapped, since an empty deque already allocates.
  std::optional<std::deque<std::string>> wrapped;
  int content_width = width_ > 0 ? std::max(1, width_ - padding_.left - padding_.right) : 0;
  size_t index = 0;
  ForEachLine(source, [&](std::string_view line) {
    int w = index < widths.size() && widths[index] >= 0 ? widths[index] : DisplayWidth(line);
    assert(w == DisplayWidth(line));
    ++index;
    if (width_ > 0 && w > content_width) {
      if (!wrapped) wrapped.emplace();
      wrapped->push_back(HardWrap(WordWrap(line, content_width), content_width));
      ForEachLine(wrapped->back(), [&](std::string_view piece) {
        lines.push_back({piece, DisplayWidth(piece)});
      });
      return;
    }
    lines.push_back({line, w});
    if (width_ == 0) content_width = std::max(content_width, w);
  });
  const int block_width = content_width + padding_.left + padding_.right;
  const int outer_width = block_width + (border_ ? 2 : 0);

  const std::string& bopen = BorderOpen(profile);
  std::string left, right;
  if (border_) {
    AppendStyled(left, border_->left, bopen);
    AppendStyled(right, border_->right, bopen);
  }
  const std::string margin_left = Spaces(margin_.left), margin_right = Spaces(margin_.right);
  const std::string blank_row = Spaces(margin_.left + outer_width + margin_.right);

  out.reserve(out.size() + source.size() +
              lines.size() * (2 * open.size() + left.size() + right.size() +
                              static_cast<size_t>(outer_width) + 8));
  bool first_row = true;
  auto start_row = [&] {
    if (!first_row) out += '\n';
    first_row = false;
  };
  std::string row;
  auto border_row = [&](std::string_view l, std::string_view fill, std::string_view r) {
    start_row();
    out += margin_left;
    row.assign(l);
    AppendRepeated(row, fill, block_width);
    row += r;
    AppendStyled(out, row, bopen);
    out += margin_right;
  };
  std::string body;
  auto content_row = [&](std::string_view line, int line_width) {
    start_row();
    out += margin_left;
    out += left;
    const auto trailing =
        static_cast<size_t>(std::max(0, content_width - line_width + padding_.right));
    if (open.empty()) {
      // Nothing to reopen after resets: the row goes straight to the output.
      out.append(static_cast<size_t>(padding_.left), ' ');
      out += line;
      out.append(trailing, ' ');
    } else {
      body.assign(static_cast<size_t>(padding_.left), ' ');
      body += line;
      body.append(trailing, ' ');
      AppendStyled(out, body, open);
    }
    out += right;
    out += margin_right;
  };

  for (int i = 0; i < margin_.top; ++i) start_row(), out += blank_row;
  if (border_) border_row(border_->top_left, border_->top, border_->top_right);
  for (int i = 0; i < padding_.top; ++i) content_row("", 0);
  for (const Line& line : lines) content_row(line.text, line.width);
  for (int i = 0; i < padding_.bottom; ++i) content_row("", 0);
  if (border_) border_row(border_->bottom_left, border_->bottom, border_->bottom_right);
  for (int i = 0; i < margin_.bottom; ++i) start_row(), out += blank_row;
}

namespace {

struct Block {
  std::vector<std::string_view> lines;
  int width = 0;
};

Block Measure(std::string_view text) {
  Block b{SplitLines(text), 0};
  for (std::string_view line : b.lines) b.width = std::max(b.width, DisplayWidth(line));
  return b;
}

// How much of `extra` goes before the content for the alignment.
int LeadingShare(Position align, int extra) {
  switch (align) {
    case Position::kTop:
      return 0;
    case Position::kCenter:
      return extra / 2;
    case Position::kBottom:
      return extra;
  }
  return 0;
}

}  // namespace

std::string JoinHorizontal(Position align, const std::vector<std::string_view>& texts) {
  if (texts.empty()) return "";
  std::vector<Block> blocks;
  size_t height = 0;
  for (std::string_view t : texts) {
    blocks.push_back(Measure(t));
    height = std::max(height, blocks.back().lines.size());
  }
  std::vector<std::string> rows(height);
  for (const Block& b : blocks) {
    size_t top =
        static_cast<size_t>(LeadingShare(align, static_cast<int>(height - b.lines.size())));
    for (size_t r = 0; r < height; ++r) {
      bool inside = r >= top && r < top + b.lines.size();
      std::string_view line = inside ? b.lines[r - top] : std::string_view();
      rows[r] += line;
      rows[r] += Spaces(b.width - DisplayWidth(line));
    }
  }
  std::string out;
  for (size_t r = 0; r < height; ++r) {
    if (r > 0) out += '\n';
    out += rows[r];
  }
  return out;
}

std::string JoinVertical(Position align, const std::vector<std::string_view>& texts) {
  if (texts.empty()) return "";
  std::vector<Block> blocks;
  int width = 0;
  for (std::string_view t : texts) {
    blocks.push_back(Measure(t));
    width = std::max(width, blocks.back().width);
  }
  std::string out;
  bool first = true;
  for (const Block& b : blocks) {
    for (std::string_view line : b.lines) {
      if (!first) out += '\n';
      first = false;
      int extra = width - DisplayWidth(line);
      int before = LeadingShare(align, extra);
      out += Spaces(before);
      out += line;
      out += Spaces(extra - before);
    }
  }
  return out;
}

}  // namespace dozurazi::render
