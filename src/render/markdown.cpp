#include "render/markdown.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>

#include "core/utf8.h"
#include "render/markdown/blocks.h"
#include "render/markdown/document.h"
#include "render/markdown/inline_layout.h"
#include "render/text_width.h"
#include "render/theme.h"

namespace dozurazi::render {
namespace {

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

// Columns of text inside a section box: the box is `width` wide with its
// border, the style's width counts its padding of two either side.
int BoxStyleWidth(int64_t width) {
  return static_cast<int>(std::max<int64_t>(width - 2, 20));
}
constexpr int kBoxPadding = 4;
// Outside a box text keeps the same margin a box's border and padding take.
constexpr int kMargin = 4;

void AppendLines(std::string& out, const std::vector<markdown::Line>& lines) {
  for (const markdown::Line& line : lines) {
    out += line.text;
    out += '\n';
  }
}

// A "## " section: the title and the blocks up to the next one, in a box.
void AppendSection(std::string& out, markdown::BlockDrawer& drawer,
                   const std::vector<markdown::Block>& blocks, size_t begin, size_t end,
                   int64_t width, ColorProfile profile) {
  const int box_width = BoxStyleWidth(width);
  const int inner = box_width - kBoxPadding;
  std::vector<markdown::Line> lines;
  drawer.Heading(blocks[begin], markdown::TextRole::kTitle, inner, lines);
  drawer.Draw(blocks, begin + 1, end, inner, false, 0, lines);
  std::string text;
  std::vector<int> widths;
  widths.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i].text;
    widths.push_back(lines[i].width);
  }
  sectionBoxStyle.Width(box_width).RenderMeasuredTo(out, text, widths, profile);
  out += '\n';
}

bool IsSectionTitle(const markdown::Block& block) {
  return block.kind == markdown::BlockKind::kHeading && block.level == 2 && !block.inlines.empty();
}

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
  const int64_t w = std::clamp<int64_t>(width, 20, INT_MAX / 4);
  std::vector<std::string> links;
  markdown::StyleBook styles(profile);
  markdown::BlockDrawer drawer(links, styles);
  std::string out;
  // Styled output runs five to six times the text (boxes, colour sequences):
  // reserving that once saves copying it while it grows; pages never written
  // cost nothing.
  out.reserve(profile == ColorProfile::kNone ? clean.size() * 3 : clean.size() * 8);

  // Sections: the blocks before the first "## " title, then each title with
  // the blocks up to the next, one blank line apart. Each is drawn as soon as
  // the next begins, so only one section's blocks are held at a time.
  std::vector<markdown::Block> section;
  bool first = true;
  const auto draw = [&] {
    if (section.empty()) return;
    if (!first) out += '\n';
    first = false;
    if (IsSectionTitle(section.front())) {
      AppendSection(out, drawer, section, 0, section.size(), w, profile);
    } else {
      std::vector<markdown::Line> lines;
      // An empty title opens a section without box or title.
      const size_t from =
          section.front().kind == markdown::BlockKind::kHeading && section.front().level == 2 ? 1
                                                                                              : 0;
      drawer.Draw(section, from, section.size(), static_cast<int>(w) - kMargin, false, 0, lines);
      AppendLines(out, lines);
    }
    section.clear();
  };
  markdown::Parse(clean, links, [&](markdown::Block& block) {
    // Every "## " line starts a section, an empty one too.
    if (block.kind == markdown::BlockKind::kHeading && block.level == 2) draw();
    section.push_back(std::move(block));
  });
  draw();
  return out;
}

}  // namespace dozurazi::render
