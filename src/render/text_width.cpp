#include "render/text_width.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/utf8.h"

namespace dozurazi::render {
namespace {

constexpr char kEsc = '\x1b';

size_t CsiLength(std::string_view s, size_t i) {
  size_t j = i + 2;
  // Parameter and intermediate bytes, then one final byte 0x40..0x7E.
  while (j < s.size()) {
    auto c = static_cast<unsigned char>(s[j]);
    if (c >= 0x40 && c <= 0x7E) return j + 1 - i;
    if (c < 0x20 || c > 0x3F) return j - i;  // malformed: stop before the stray byte
    ++j;
  }
  return j - i;
}

size_t OscLength(std::string_view s, size_t i) {
  for (size_t j = i + 2; j < s.size(); ++j) {
    if (s[j] == '\a') return j + 1 - i;
    if (s[j] == kEsc && j + 1 < s.size() && s[j + 1] == '\\') return j + 2 - i;
  }
  return s.size() - i;
}

// Eight bytes at `p` are all printable ASCII (0x20..0x7E): no byte below
// 0x20 and none above 0x7E, tested for all eight at once.
bool AllPrintableASCII(const unsigned char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  const uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;
  const uint64_t above = ((x + kOnes * (127 - 0x7E)) | x) & kHigh;
  return (below | above) == 0;
}

int CodePointWidth(utf8proc_int32_t cp) {
  int w = utf8proc_charwidth(cp);
  return w < 0 ? 0 : w;
}

bool IsBoxDrawing(std::string_view s, size_t i) {
  auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
  if (b2 < 0x80 || b2 > 0xBF) return false;
  return b1 == 0x94 || b1 == 0x95 || (b1 == 0x96 && b2 <= 0x9F);
}

// The code point at s[i] and its length; 0 for bytes that are not UTF-8.
size_t DecodeAt(std::string_view s, size_t i, utf8proc_int32_t& cp) {
  size_t n = core::ValidUTF8PrefixLength(s.substr(i, 4));
  if (n == 0) return 0;
  utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                   static_cast<utf8proc_ssize_t>(n), &cp);
  return n;
}

bool IsRegionalIndicator(utf8proc_int32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

bool IsSkinTone(utf8proc_int32_t cp) {
  return cp >= 0x1F3FB && cp <= 0x1F3FF;
}

}  // namespace

size_t EscapeSequenceLength(std::string_view s, size_t i) {
  if (i >= s.size() || s[i] != kEsc) return 0;
  if (i + 1 >= s.size()) return 1;
  if (s[i + 1] == '[') return CsiLength(s, i);
  if (s[i + 1] == ']') return OscLength(s, i);
  return 2;
}

bool IsSGRReset(std::string_view seq) {
  return seq == "\x1b[0m" || seq == "\x1b[m";
}

TextUnit NextTextUnit(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    if (c == static_cast<unsigned char>(kEsc)) return {EscapeSequenceLength(s, i), 0, true};
    return {1, (c >= 0x20 && c != 0x7F) ? 1 : 0, false};
  }
  utf8proc_int32_t cp = 0;
  size_t n = DecodeAt(s, i, cp);
  if (n == 0) return {1, 1, false};
  int columns = CodePointWidth(cp);
  // The code points that join this one into a grapheme cluster (ZWJ
  // sequences such as families, flags of two regional indicators, skin
  // tones, variation selectors, combining marks) are one unit with it: a
  // terminal draws an emoji sequence in two columns, not the sum of its parts.
  size_t end = i + n;
  utf8proc_int32_t state = 0;
  bool emoji = false;
  for (utf8proc_int32_t prev = cp; end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80;) {
    utf8proc_int32_t next = 0;
    size_t m = DecodeAt(s, end, next);
    if (m == 0 || utf8proc_grapheme_break_stateful(prev, next, &state)) break;
    emoji =
        emoji || next == 0x200D || next == 0xFE0F || IsRegionalIndicator(next) || IsSkinTone(next);
    columns += CodePointWidth(next);
    end += m;
    prev = next;
  }
  if (emoji) columns = 2;
  return {end - i, columns, false};
}

size_t PrintableASCIIPrefix(std::string_view s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i + 8 <= s.size() && AllPrintableASCII(bytes + i)) i += 8;
  while (i < s.size() && bytes[i] >= 0x20 && bytes[i] < 0x7F) ++i;
  return i;
}

int DisplayWidth(std::string_view line) {
  int width = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  for (size_t i = 0; i < line.size();) {
    // Runs of printable ASCII, the common case, are counted in a tight loop.
    size_t run = i;
    while (run + 8 <= line.size() && AllPrintableASCII(bytes + run)) run += 8;
    while (run < line.size() && bytes[run] >= 0x20 && bytes[run] < 0x7F) ++run;
    width += static_cast<int>(run - i);
    i = run;
    if (i >= line.size()) break;
    auto c = bytes[i];
    // Colour sequences of styled lines take no columns.
    if (c == static_cast<unsigned char>(kEsc)) {
      i += i + 1 < line.size() && bytes[i + 1] == '[' ? CsiLength(line, i)
                                                      : EscapeSequenceLength(line, i);
      continue;
    }
    // Box drawing and block elements (U+2500..U+259F) fill tables and boxes.
    if (c == 0xE2 && i + 2 < line.size() && IsBoxDrawing(line, i)) {
      ++width;
      i += 3;
      continue;
    }
    TextUnit u = NextTextUnit(line, i);
    width += u.columns;
    i += u.length;
  }
  return width;
}

int BlockWidth(std::string_view text) {
  int widest = 0;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    widest = std::max(widest, DisplayWidth(line));
    if (nl == std::string_view::npos) return widest;
    start = nl + 1;
  }
}

size_t CharCount(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) {
    size_t n =
        static_cast<unsigned char>(s[i]) < 0x80 ? 1 : core::ValidUTF8PrefixLength(s.substr(i, 4));
    i += n == 0 ? 1 : n;
  }
  return count;
}

std::string_view FirstChars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t count = 0; count < n && i < s.size(); ++count) {
    size_t len =
        static_cast<unsigned char>(s[i]) < 0x80 ? 1 : core::ValidUTF8PrefixLength(s.substr(i, 4));
    i += len == 0 ? 1 : len;
  }
  return s.substr(0, i);
}

std::string StripEscapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t esc = EscapeSequenceLength(s, i);
    if (esc > 0) {
      i += esc;
      continue;
    }
    out += s[i++];
  }
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

}  // namespace dozurazi::render
