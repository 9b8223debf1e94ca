#include "core/msys_pty_name.h"

namespace dozurazi::core {
namespace {

// Takes `prefix` off the front of `rest`, saying whether it was there.
bool Consume(std::wstring_view& rest, std::wstring_view prefix) {
  if (!rest.starts_with(prefix)) return false;
  rest.remove_prefix(prefix.size());
  return true;
}

bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

}  // namespace

bool IsMsysPtyName(std::wstring_view name) {
  std::wstring_view rest = name;
  if (!Consume(rest, L"\\cygwin-") && !Consume(rest, L"\\msys-")) return false;
  constexpr size_t kKeyDigits = 16;
  if (rest.size() < kKeyDigits) return false;
  for (size_t i = 0; i < kKeyDigits; ++i) {
    if (!IsHexDigit(rest[i])) return false;
  }
  rest.remove_prefix(kKeyDigits);
  if (!Consume(rest, L"-pty")) return false;
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= L'0' && rest[digits] <= L'9') ++digits;
  if (digits == 0) return false;
  rest.remove_prefix(digits);
  return rest == L"-from-master" || rest == L"-to-master";
}

}  // namespace dozurazi::core
