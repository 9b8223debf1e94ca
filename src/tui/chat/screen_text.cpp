#include "tui/chat/screen_text.h"

#include "core/utf8.h"

namespace dozurazi::chat {
namespace {

// Length of the control character at s[i], 0 when there is none.
size_t controlLength(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20) return (c == '\t' || c == '\n') ? 0 : 1;
  if (c == 0x7F) return 1;
  // C1 controls U+0080..U+009F are encoded C2 80..C2 9F.
  if (c == 0xC2 && i + 1 < s.size()) {
    auto next = static_cast<unsigned char>(s[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

}  // namespace

std::string ScreenText(std::string_view text) {
  std::string valid = core::IsValidUTF8(text) ? std::string(text) : core::ToValidUTF8(text);
  size_t i = 0;
  while (i < valid.size() && controlLength(valid, i) == 0) ++i;
  if (i == valid.size()) return valid;
  std::string out = valid.substr(0, i);
  while (i < valid.size()) {
    size_t n = controlLength(valid, i);
    if (n > 0) {
      i += n;
    } else {
      out += valid[i++];
    }
  }
  return out;
}

}  // namespace dozurazi::chat
