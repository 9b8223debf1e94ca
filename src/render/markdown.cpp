#include "render/markdown.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "core/utf8.h"
#include "render/inline_scan.h"
#include "render/table.h"
#include "render/text_width.h"
#include "render/theme.h"
#include "render/wrap.h"

namespace dozurazi::render {
namespace {

// Every leftmost, non-overlapping match found by `find` replaced by what
// `replace(out, match)` appends to `out`, like a global regex replace with a
// function.
template <typename Find, typename Replace>
void ReplaceEach(std::string& text, Find&& find, Replace&& replace) {
  std::optional<Span> match = find(text, 0);
  if (!match) return;  // the common case: no copy at all
  std::string out;
  out.reserve(text.size() + 128);
  size_t copied = 0;
  while (match) {
    out.append(text, copied, match->begin - copied);
    replace(out, std::string_view(text).substr(match->begin, match->end - match->begin));
    copied = match->end;
    if (match->end == match->begin) {  // never loop on an empty match
      if (copied >= text.size()) break;
      out += text[copied++];
    }
    match = find(text, copied);
  }
  out.append(text, copied, std::string::npos);
  text = std::move(out);
}

// The byte at s[i] starts (or is) a control character other than tab, line
// feed or carriage return; returns its length, 0 when it is not one.
size_t ControlLength(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20) return (c == '\t' || c == '\n' || c == '\r') ? 0 : 1;
  if (c == 0x7F) return 1;
  // C1 controls U+0080..U+009F are encoded C2 80..C2 9F.
  if (c == 0xC2 && i + 1 < s.size()) {
    auto next = static_cast<unsigned char>(s[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

// The reply as text a terminal can show without being driven by it.
// Empty when the text is already clean, which is the usual case.
std::optional<std::string> Sanitize(std::string_view text) {
  const bool valid_utf8 = core::IsValidUTF8(text);
  std::string valid = valid_utf8 ? std::string() : core::ToValidUTF8(text);
  std::string_view v = valid_utf8 ? text : std::string_view(valid);
  size_t i = 0;
  while (i < v.size()) {
    i += PrintableASCIIPrefix(v.substr(i));  // none of those is a control character
    if (i == v.size() || ControlLength(v, i) != 0) break;
    ++i;
  }
  if (i == v.size()) {
    if (valid_utf8) return std::nullopt;
    return valid;
  }
  std::string out(v.substr(0, i));
  while (i < v.size()) {
    size_t n = ControlLength(v, i);
    if (n > 0) {
      i += n;
    } else {
      out += v[i++];
    }
  }
  return out;
}

// A width in columns for the wrapper and the styling layer, which count in int.
int Columns(int64_t n) {
  return static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX / 2));
}

// Returns the columns the asterisks took.
int RenderItalic(std::string& out, std::string_view match, ColorProfile profile) {
  size_t first = match.find('*'), last = match.rfind('*');
  if (first == std::string_view::npos || first >= last) {
    out += match;
    return 0;
  }
  out += match.substr(0, first);
  italicTextStyle.RenderTo(out, match.substr(first + 1, last - first - 1), profile);
  out += match.substr(last + 1);
  return 2;
}

// Code spans, status words, bold and italic spans of `line` appended to `out`;
// returns the columns styling added: the delimiters go (two columns per italic
// and code span, four per bold span), code spans gain a column of padding
// either side and their tabs become four spaces.
int AppendInlineStyles(std::string& out, std::string_view line, ColorProfile profile);

// Writes a section's lines and, when `measure` is on, keeps each line's display
// width, so the section box does not measure the styled lines again. Measuring
// needs sanitised text: valid UTF-8 without escapes, where a styled line is as
// wide as its pieces.
class SectionWriter {
 public:
  // Writes into `out` and `widths`, which it clears: the buffers can serve
  // every section.
  SectionWriter(int64_t width, ColorProfile profile, std::string& out, std::vector<int>& widths,
                bool measure)
      : w_(width), profile_(profile), out_(out), widths_(widths), measure_(measure) {
    out_.clear();
    widths_.clear();
  }

  void Heading(std::string_view text, const Style& style) {
    const std::string wrapped = WordWrap(text, Columns(w_ - 4));
    style.RenderTo(out_, wrapped, profile_);
    out_ += '\n';
    if (!measure_) return;
    if (wrapped.find('\t') != std::string::npos) {
      // Tabs widen when the style expands them: the box measures these lines.
      widths_.insert(widths_.end(), std::count(wrapped.begin(), wrapped.end(), '\n') + 1, -1);
      return;
    }
    // The heading styles pad every line of a wrapped heading to the widest.
    const size_t first = widths_.size();
    int widest = 0;
    ForEachLine(wrapped, [&](std::string_view line) {
      widths_.push_back(DisplayWidth(line));
      widest = std::max(widest, widths_.back());
    });
    if (widths_.size() - first > 1)
      std::fill(widths_.begin() + static_cast<ptrdiff_t>(first), widths_.end(), widest);
  }

  // A list item: `marker` on the first wrapped line, `indent` before the others.
  void Item(std::string_view marker, std::string_view indent, std::string_view text) {
    bool first = true;
    ForEachWrapped(text, w_ - 6, [&](std::string_view line) {
      int lead;
      if (first) {
        listMarkerStyle.RenderTo(out_, marker, profile_);
        lead = measure_ ? DisplayWidth(marker) : 0;
      } else {
        out_ += indent;
        lead = static_cast<int>(indent.size());
      }
      first = false;
      StyledLine(lead, line);
    });
  }

  void Paragraph(std::string_view text) {
    ForEachWrapped(text, w_ - 4, [&](std::string_view line) { StyledLine(0, line); });
  }

  // A table's lines, with their widths when the table gives them.
  void Table(const std::vector<std::string_view>& lines) {
    const std::string table =
        renderMarkdownTable(lines, w_, profile_, measure_ ? &table_widths_ : nullptr);
    out_ += table;
    if (!measure_) return;
    if (table_widths_.empty()) {  // laid out as records: the box measures those lines
      table_widths_.assign(static_cast<size_t>(std::count(table.begin(), table.end(), '\n')), -1);
    }
    widths_.insert(widths_.end(), table_widths_.begin(), table_widths_.end());
  }

  void BlankLine() {
    out_ += '\n';
    widths_.push_back(0);
  }

  bool empty() const { return out_.empty(); }
  std::string& text() { return out_; }
  // The widths of the lines of text(), or empty when not measured.
  std::span<const int> widths() const { return widths_; }

 private:
  // `line` with its inline styles after `lead` columns already written.
  void StyledLine(int lead, std::string_view line) {
    const int added = AppendInlineStyles(out_, line, profile_);
    out_ += '\n';
    if (measure_) widths_.push_back(lead + DisplayWidth(line) + added);
  }

  template <typename Fn>
  static void ForEachLine(std::string_view text, Fn&& fn) {
    while (true) {
      size_t nl = text.find('\n');
      fn(text.substr(0, nl));
      if (nl == std::string_view::npos) return;
      text.remove_prefix(nl + 1);
    }
  }

  template <typename Fn>
  void ForEachWrapped(std::string_view text, int64_t width, Fn&& fn) {
    const std::string wrapped = WordWrap(text, Columns(width));
    ForEachLine(wrapped, fn);
  }

  int64_t w_;
  ColorProfile profile_;
  std::string& out_;
  std::vector<int>& widths_;
  std::vector<int> table_widths_;
  bool measure_;
};

// The lines from `start` that form a table, or 0 when no table starts there.
size_t TableLength(const std::vector<std::string_view>& lines, size_t start) {
  if (!isTableRow(lines[start]) || start + 1 >= lines.size() ||
      !isTableSeparator(lines[start + 1])) {
    return 0;
  }
  size_t end = start + 2;
  while (end < lines.size() && isTableRow(lines[end])) ++end;
  return end - start;
}

Style SectionBox(int64_t width);
struct SectionBuffers {
  std::string text;
  std::vector<int> widths;
};
void AppendSection(std::string& out, SectionBuffers& scratch, std::string_view header,
                   const std::vector<std::string_view>& lines, int64_t width, ColorProfile profile,
                   const Style& box, bool measure);

}  // namespace

void MarkdownRenderer::SetWidth(int64_t width) {
  if (width <= 0) return;
  std::unique_lock lock(mu_);
  if (width != width_) width_ = width;
}

int64_t MarkdownRenderer::Width() const {
  std::shared_lock lock(mu_);
  return width_;
}

std::string MarkdownRenderer::Render(std::string_view text, ColorProfile profile) const {
  return RenderMarkdownSimple(text, Width(), profile);
}

MarkdownRenderer& GetMarkdownRenderer() {
  static MarkdownRenderer renderer(80);  // thread-safe one-time construction
  return renderer;
}

std::string RenderMarkdown(std::string_view text, int64_t width, ColorProfile profile) {
  // Rendered at the width asked for, not at the shared renderer's: between
  // setting and reading it another thread may have set its own.
  GetMarkdownRenderer().SetWidth(width);
  return RenderMarkdownSimple(text, width, profile);
}

std::string RenderMarkdownSimple(std::string_view text, int64_t width, ColorProfile profile) {
  const std::optional<std::string> cleaned = Sanitize(text);
  const std::string_view clean = cleaned ? std::string_view(*cleaned) : text;
  const std::vector<std::string_view> lines = SplitLines(clean);
  const int64_t w = std::max<int64_t>(width, 20);
  std::string out;
  // Styled output runs about three times the input (boxes, sequences); one
  // allocation up front saves the copies of growing.
  out.reserve(profile == ColorProfile::kNone ? clean.size() * 2 : clean.size() * 3);
  const Style box = SectionBox(w);
  SectionBuffers scratch;
  scratch.text.reserve(4096);
  bool first = true;
  for (const markdownSection& section : groupBySections(lines)) {
    if (!first) out += '\n';
    first = false;
    AppendSection(out, scratch, section.header, section.content, w, profile, box, true);
  }
  return out;
}

std::vector<markdownSection> groupBySections(const std::vector<std::string_view>& lines) {
  std::vector<markdownSection> sections;
  bool open = false;
  for (std::string_view line : lines) {
    if (line.starts_with("## ")) {
      sections.push_back({std::string(line.substr(3)), {}});
      open = true;
      continue;
    }
    if (!open) {
      sections.push_back({"", {}});
      open = true;
    }
    sections.back().content.push_back(line);
  }
  return sections;
}

namespace {

// The box style of "## " sections at `width`.
Style SectionBox(int64_t width) {
  return sectionBoxStyle.Width(Columns(std::max<int64_t>(width - 2, 20)));
}

// renderSection appended to `out`; `scratch` holds the section's text (and,
// with `measure`, its line widths) before it is boxed, and `box` is
// SectionBox(width), made once per reply. Only sanitised text may be measured.
void AppendSection(std::string& out, SectionBuffers& scratch, std::string_view header,
                   const std::vector<std::string_view>& lines, int64_t width, ColorProfile profile,
                   const Style& box, bool measure) {
  SectionWriter writer(width, profile, scratch.text, scratch.widths, measure);
  if (!header.empty()) writer.Heading(header, sectionTitleStyle);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (writer.empty() && line.empty()) continue;
    if (size_t n = TableLength(lines, i); n > 0) {
      std::vector<std::string_view> table(lines.begin() + static_cast<ptrdiff_t>(i),
                                          lines.begin() + static_cast<ptrdiff_t>(i + n));
      writer.Table(table);
      i += n - 1;
    } else if (line.starts_with("### ")) {
      writer.Heading(line.substr(4), markdownH3Style);
    } else if (line.starts_with("# ")) {
      writer.Heading(line.substr(2), markdownH1Style);
    } else if (auto item = MatchNumberedItem(line)) {
      writer.Item(std::string(item->number) + ". ", "   ", item->text);
    } else if (line.starts_with("- ") || line.starts_with("* ")) {
      writer.Item("• ", "  ", line.substr(2));
    } else if (!line.empty()) {
      writer.Paragraph(line);
    } else {
      writer.BlankLine();
    }
  }

  std::string& text = writer.text();
  size_t removed_breaks = 0;
  while (!text.empty() && text.back() == '\n') text.pop_back(), ++removed_breaks;
  if (text.empty()) return;
  if (header.empty()) {
    out += text;
    out += '\n';
    return;
  }
  if (measure) {
    // Every written line ended in a break, so the breaks just removed took
    // their (empty) lines along, all but the last written line.
    const size_t kept =
        std::min(writer.widths().size(), writer.widths().size() + 1 - removed_breaks);
    assert(kept == static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    box.RenderMeasuredTo(out, text, writer.widths().first(kept), profile);
  } else {
    box.RenderTo(out, text, profile);
  }
  out += '\n';
}

}  // namespace

std::string renderSection(std::string_view header, const std::vector<std::string_view>& lines,
                          int64_t width, ColorProfile profile) {
  std::string out;
  SectionBuffers scratch;
  AppendSection(out, scratch, header, lines, width, profile, SectionBox(width), false);
  return out;
}

namespace {

// Which bytes occur in a text, so passes that cannot match are skipped without
// running their pattern.
class ByteSet {
 public:
  explicit ByteSet(std::string_view text) {
    for (char c : text) bits_[static_cast<unsigned char>(c) >> 6] |= 1ULL << (c & 63);
  }
  bool has(char c) const { return (bits_[static_cast<unsigned char>(c) >> 6] >> (c & 63)) & 1; }
  bool HasNonASCII() const { return (bits_[2] | bits_[3]) != 0; }
  bool HasAny(std::string_view chars) const {
    for (char c : chars) {
      if (has(c)) return true;
    }
    return false;
  }

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};

std::string ColorizeStatus(std::string text, const ByteSet& bytes, ColorProfile profile) {
  std::string out = std::move(text);
  struct Pass {
    StatusLevel level;
    std::string_view letters;  // every word of the pass has one of these
    const Style& style;
  };
  const Pass passes[] = {{StatusLevel::kCritical, "RC", statusCriticalStyle},
                         {StatusLevel::kWarning, "YDW", statusWarningStyle},
                         {StatusLevel::kHealthy, "GHO", statusHealthyStyle}};
  for (const Pass& pass : passes) {
    if (!bytes.HasAny(pass.letters)) continue;
    ReplaceEach(
        out, [&](std::string_view s, size_t pos) { return FindStatusWord(s, pos, pass.level); },
        [&](std::string& to, std::string_view m) { pass.style.RenderTo(to, m, profile); });
  }
  return out;
}

// The scanners match like the patterns only on valid UTF-8; rendered replies
// are already valid, direct callers may not be.
std::string ValidText(std::string_view text, const ByteSet& bytes) {
  return bytes.HasNonASCII() ? core::ToValidUTF8(text) : std::string(text);
}

}  // namespace

std::string colorizeStatusIndicators(std::string_view text, ColorProfile profile) {
  const ByteSet bytes(text);
  return ColorizeStatus(ValidText(text, bytes), bytes, profile);
}

namespace {

int AppendInlineStyles(std::string& to, std::string_view line, ColorProfile profile) {
  // Styling adds only escape sequences and spaces, which none of the later
  // patterns' required letters or delimiters are, so one scan serves every pass.
  const ByteSet bytes(line);
  std::string out = ValidText(line, bytes);
  int added = 0;  // may end negative
  if (bytes.has('`')) {
    ReplaceEach(out, FindCodeSpan, [&](std::string& into, std::string_view m) {
      const std::string_view body = m.substr(1, m.size() - 2);
      // The backticks give way to padding; tabs in the span become four spaces.
      added += 4 * static_cast<int>(std::count(body.begin(), body.end(), '\t'));
      inlineCodeStyle.RenderTo(into, body, profile);
    });
  }
  out = ColorizeStatus(std::move(out), bytes, profile);
  if (bytes.has('*')) {
    if (out.find("**") != std::string::npos) {
      ReplaceEach(out, FindBold, [&](std::string& into, std::string_view m) {
        added -= 4;
        boldTextStyle.RenderTo(into, m.substr(2, m.size() - 4), profile);
      });
    }
    ReplaceEach(out, FindItalic, [&](std::string& into, std::string_view m) {
      added -= RenderItalic(into, m, profile);
    });
  }
  to += out;
  return added;
}

}  // namespace

std::string renderInlineStyles(std::string_view line, ColorProfile profile) {
  std::string out;
  AppendInlineStyles(out, line, profile);
  return out;
}

}  // namespace dozurazi::render
