#include <windows.h>

#include <string_view>

#include "core/environment.h"
#include "core/wide_text.h"

namespace dozurazi::core {
namespace {

// The block GetEnvironmentStringsW returns, one wide "NAME=value" at a time.
template <typename Fn>
void ForEachEntry(Fn fn) {
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    std::wstring_view text(entry);
    fn(text);
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
}

// Windows matches names by upper-casing them without regard to language;
// the invariant locale does the same to non-ASCII letters.
std::wstring UpperName(std::wstring_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), size, nullptr, 0,
                        nullptr, nullptr, 0);
  if (n <= 0) return std::wstring(name);
  std::wstring out(static_cast<size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), size, out.data(), n, nullptr,
                nullptr, 0);
  return out;
}

}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> entries;
  ForEachEntry([&](std::wstring_view entry) { entries.push_back(Narrow(entry)); });
  return entries;
}

EnvMap ProcessEnvironment() {
  EnvMap env;
  ForEachEntry([&](std::wstring_view entry) {
    // "=C:=C:\dir" (a drive's current folder) and "=ExitCode=..." are the
    // system's own bookkeeping: a name cannot start with "=".
    if (entry.starts_with(L'=')) return;
    size_t eq = entry.find(L'=');
    if (eq == std::wstring_view::npos) return;
    env.emplace(Narrow(UpperName(entry.substr(0, eq))), Narrow(entry.substr(eq + 1)));
  });
  return env;
}

std::optional<std::string> LookupEnv(std::string_view name) {
  std::wstring wide_name = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // Zero is also the length of a variable set to nothing.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return Narrow(value);
    }
    // Too small: n is the size needed, with the terminating NUL.
    value.assign(n, L'\0');
  }
}

}  // namespace dozurazi::core
