#include "tui/runtime/text_width.h"

#include "core/utf8.h"
#include "render/text_width.h"

namespace dozurazi::tui {

namespace {
bool IsControl(std::string_view unit) {
  auto c = static_cast<unsigned char>(unit[0]);
  if (unit.size() == 1) return c < 0x20 || c == 0x7f;
  return c == 0xC2 && static_cast<unsigned char>(unit[1]) < 0xA0;  // C1 controls
}
}  // namespace

std::string CutToWidth(std::string_view s, int width) {
  std::string out;
  out.reserve(s.size());
  int used = 0;
  bool full = false;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\n') break;
    render::TextUnit unit = render::NextTextUnit(s, i);
    std::string_view bytes = s.substr(i, unit.length);
    i += unit.length;
    if (unit.escape) {
      out.append(bytes);
      continue;
    }
    if (full) continue;
    if (bytes == "\t") {
      for (int spaces = 8 - used % 8; spaces > 0 && used < width; --spaces, ++used) out += ' ';
      full = used >= width;
      continue;
    }
    if (IsControl(bytes)) continue;
    if (used + unit.columns > width) {
      full = true;
      continue;
    }
    bool valid = core::ValidUTF8PrefixLength(bytes) == bytes.size();
    out.append(valid ? bytes : std::string_view("\xEF\xBF\xBD"));
    used += unit.columns;
  }
  return out;
}

}  // namespace dozurazi::tui
