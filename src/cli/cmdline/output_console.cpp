#include "cli/cmdline/output_console.h"

namespace dozurazi::cli {

std::size_t CompleteUtf8Prefix(std::string_view text) {
  // A character is at most four bytes: look at the last three for a lead.
  const std::size_t n = text.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto byte = static_cast<unsigned char>(text[n - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t length = 1;
    if ((byte & 0xE0) == 0xC0) {
      length = 2;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
    }
    return length > back ? n - back : n;
  }
  return n;
}

}  // namespace dozurazi::cli
