#pragma once

// Windows-only: what the system makes of a path before it opens anything,
// for the code that must not open devices or must name what it refuses.

#include <windows.h>

#include <optional>
#include <string>

#include "core/error.h"

namespace dozurazi::core {

// The absolute path Windows makes of `path` (GetFullPathNameW), or the
// system's error text.
Result<std::wstring> FullPathName(const std::wstring& path);

// The device `path` names ("NUL", "CON", "COM1", "pipe\name", ...) when
// Windows takes it for one: "\\.\" paths, and the reserved names, which the
// versions that still reserve them in every folder turn into "\\.\NAME"
// wherever they stand ("C:\dir\con.txt"). Nothing for a file's path.
std::optional<std::wstring> DeviceName(const std::wstring& path);

// The null device, the one device that reads as an empty file.
bool IsNullDeviceName(const std::wstring& device);

// The errors of a path where nothing is: no such file, no such folder.
inline bool IsMissingFileError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace dozurazi::core
