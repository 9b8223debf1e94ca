#include "cli/terminal_text.h"

#include "cli/output.h"
#include "core/utf8.h"

namespace dozurazi::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsControl(unsigned char c) {
  return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
}

}  // namespace

std::string NeutralizeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (IsControl(c)) {
        out += kReplacement;
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    size_t n = core::ValidUTF8PrefixLength(text.substr(i));
    // U+0080..U+009F are the C1 controls (CSI, OSC, ...), encoded C2 80..C2 9F.
    bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (n == 0 || c1) {
      out += kReplacement;
      i += n == 0 ? 1 : n;
      // A run of invalid bytes becomes one replacement, as elsewhere.
      while (n == 0 && i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80 &&
             core::ValidUTF8PrefixLength(text.substr(i)) == 0) {
        ++i;
      }
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string ForStream(std::string_view text, bool is_terminal) {
  return is_terminal ? NeutralizeControls(text) : std::string(text);
}

bool WriteNow(std::FILE* stream, std::string_view text) {
  return Write(stream, text) && std::fflush(stream) == 0;
}

}  // namespace dozurazi::cli
