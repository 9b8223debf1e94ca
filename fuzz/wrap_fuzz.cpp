// The word wrapper on arbitrary bytes at widths 1..64: no line wider than the
// width unless it holds a single unbreakable word, and nothing but spaces lost.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/text_width.h"
#include "render/wrap.h"

namespace {

using dozurazi::render::DisplayWidth;
using dozurazi::render::StripEscapes;

void check(bool ok) {
  if (!ok) std::abort();
}

std::string withoutSpacesAndBreaks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\n') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int width = 1 + data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string wrapped = dozurazi::render::WordWrap(text, width);
  size_t start = 0;
  while (start <= wrapped.size()) {
    size_t nl = wrapped.find('\n', start);
    std::string_view line(wrapped.data() + start,
                          (nl == std::string::npos ? wrapped.size() : nl) - start);
    if (DisplayWidth(line) > width) {
      // Only a single word may overflow: no space in it, and nothing visible
      // after a hyphen (a break may follow every hyphen).
      std::string visible = StripEscapes(line);
      check(visible.find(' ') == std::string::npos);
      size_t hyphen = visible.find('-');
      check(hyphen == std::string::npos ||
            DisplayWidth(std::string_view(visible).substr(hyphen + 1)) == 0);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (text.find('\x1b') == std::string_view::npos) {
    check(withoutSpacesAndBreaks(wrapped) == withoutSpacesAndBreaks(text));
  }

  const std::string hard = dozurazi::render::HardWrap(text, width);
  start = 0;
  while (start <= hard.size()) {
    size_t nl = hard.find('\n', start);
    std::string_view line(hard.data() + start,
                          (nl == std::string::npos ? hard.size() : nl) - start);
    // Only a character wider than the whole width may stand alone beyond it.
    check(DisplayWidth(line) <= std::max(width, 2));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return 0;
}
