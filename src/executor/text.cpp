#include "executor/text.h"

#include <utf8proc.h>

namespace dozurazi::executor {
namespace {

// One code point at `i`; an invalid byte reads as U+FFFD and advances by one.
utf8proc_int32_t Decode(std::string_view s, size_t& i) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) {
    i += 1;
    return 0xFFFD;
  }
  i += static_cast<size_t>(n);
  return cp;
}

bool IsUnicodeSpace(utf8proc_int32_t cp) {
  if (cp == '\t' || cp == '\n' || cp == '\v' || cp == '\f' || cp == '\r' || cp == ' ' ||
      cp == 0x85 || cp == 0xA0) {
    return true;
  }
  auto cat = utf8proc_category(cp);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    size_t next = start;
    if (!IsUnicodeSpace(Decode(s, next))) break;
    start = next;
  }
  size_t end = start;
  for (size_t i = start; i < s.size();) {
    auto cp = Decode(s, i);
    if (!IsUnicodeSpace(cp)) end = i;
  }
  return s.substr(start, end - start);
}

}  // namespace dozurazi::executor
