#include "core/control_text.h"

#include "core/utf8.h"

namespace dozurazi::core {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the control character at s[i] in valid UTF-8, 0 when there is none.
// A CR directly before an LF only ends a line (text written on Windows), so it
// is kept where control characters are replaced; on its own it would move the
// cursor back over what the line showed.
size_t ControlLength(std::string_view s, size_t i, ControlChars mode) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c == '\r' && mode == ControlChars::kReplace && i + 1 < s.size() && s[i + 1] == '\n') {
    return 0;
  }
  if (c < 0x20) return (c == '\t' || c == '\n') ? 0 : 1;
  if (c == 0x7F) return 1;
  // The C1 controls are encoded C2 80..C2 9F.
  if (c == 0xC2 && i + 1 < s.size()) {
    auto next = static_cast<unsigned char>(s[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

}  // namespace

std::string NeutralizeControls(std::string_view text, ControlChars mode) {
  std::string valid = IsValidUTF8(text) ? std::string(text) : ToValidUTF8(text);
  size_t i = 0;
  while (i < valid.size() && ControlLength(valid, i, mode) == 0) ++i;
  if (i == valid.size()) return valid;  // the usual case: nothing to change
  std::string out = valid.substr(0, i);
  out.reserve(valid.size());
  while (i < valid.size()) {
    if (size_t n = ControlLength(valid, i, mode); n > 0) {
      if (mode == ControlChars::kReplace) out += kReplacement;
      i += n;
    } else {
      out += valid[i++];
    }
  }
  return out;
}

}  // namespace dozurazi::core
