// Markdown at random widths. Promises checked: the plain output is the
// coloured output without its escape sequences (up to spaces at line ends),
// links aside (they carry their
// address as text only without colours); no escape sequence but the
// renderer's own reaches the output; a titled section is a box exactly as
// wide as promised; a table drawn as a grid fits its width (counted in display
// columns); the renderer never crashes or hangs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "render/markdown.h"
#include "render/table.h"
#include "render/text_width.h"

namespace {

using namespace dozurazi::render;

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string_view> lines(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t nl = s.find('\n', start);
    out.push_back(s.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) return out;
    start = nl + 1;
  }
}

// `s` with the spaces at its line ends removed: code blocks fill their rows
// with the code background only in colour.
std::string TrimLineEnds(std::string_view s) {
  std::string out;
  for (std::string_view l : lines(s)) {
    while (l.ends_with(' ')) l.remove_suffix(1);
    out += l;
    out += '\n';
  }
  return out;
}

// Every escape sequence is a colour (SGR) or a hyperlink (OSC 8).
bool OnlyOwnSequences(std::string_view s) {
  for (size_t i = s.find('\x1b'); i != std::string_view::npos; i = s.find('\x1b', i)) {
    const size_t n = EscapeSequenceLength(s, i);
    const std::string_view seq = s.substr(i, n);
    const bool sgr = seq.size() >= 3 && seq[1] == '[' && seq.back() == 'm';
    const bool link = seq.starts_with("\x1b]8;;") && seq.ends_with("\x1b\\");
    if (!sgr && !link) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int64_t width = static_cast<int64_t>(data[0] | (data[1] << 8)) % 300 - 20;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const int64_t w = std::max<int64_t>(width, 20);

  const std::string plain = RenderMarkdownSimple(text, width, ColorProfile::kNone);
  const std::string colour = RenderMarkdownSimple(text, width, ColorProfile::kTrueColor);
  check(OnlyOwnSequences(colour));
  check(plain.find('\x1b') == std::string::npos);
  if (text.find_first_of("[<@:") == std::string_view::npos) {
    check(TrimLineEnds(StripEscapes(colour)) == TrimLineEnds(plain));
  }
  RenderMarkdownSimple(text, width, ColorProfile::kANSI16);

  // The text as one titled section: every row of the box has the box's width.
  const std::string boxed =
      RenderMarkdownSimple("## T\n" + std::string(text), width, ColorProfile::kNone);
  const int64_t box_width = std::max<int64_t>(w - 2, 20) + 2;
  for (std::string_view l : lines(boxed)) {
    if (l.starts_with("╰")) break;  // the section ends with its bottom border
    check(DisplayWidth(l) == box_width);
  }

  // The input's lines as one table: a grid never exceeds the width.
  const auto table_lines = lines(text);
  const std::string table = renderMarkdownTable(table_lines, w, ColorProfile::kNone);
  // A grid starts with a line of border characters only; record form may
  // start with a cell whose own text begins with one.
  const std::string_view first_line = lines(table).front();
  if (table_lines.size() >= 2 && first_line.starts_with("┌") && first_line.ends_with("┐") &&
      first_line.find_first_not_of("┌┬┐─") == std::string_view::npos) {
    for (std::string_view l : lines(table)) check(DisplayWidth(l) <= w);
  }
  return 0;
}
