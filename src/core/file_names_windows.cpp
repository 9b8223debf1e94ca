#include "core/file_names_windows.h"

#include "core/wide_text.h"

namespace dozurazi::core {

Result<std::wstring> FullPathName(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return Fail(SystemErrorText(GetLastError()));
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0) return Fail(SystemErrorText(GetLastError()));
  if (n >= full.size()) return Fail("the path changed while it was read");
  full.resize(n);
  return full;
}

std::optional<std::wstring> DeviceName(const std::wstring& path) {
  auto full = FullPathName(path);
  const std::wstring& name = full ? *full : path;
  if (name.size() > 4 && name.starts_with(L"\\\\.\\")) return name.substr(4);
  if (name.size() > 4 && name.starts_with(L"//./")) return name.substr(4);
  return std::nullopt;
}

bool IsNullDeviceName(const std::wstring& device) {
  return CompareStringOrdinal(device.c_str(), static_cast<int>(device.size()), L"NUL", 3, TRUE) ==
         CSTR_EQUAL;
}

}  // namespace dozurazi::core
