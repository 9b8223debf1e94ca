#pragma once

// Windows-only: the system handle behind a C library descriptor, for the
// console and pipe calls the standard streams need.

#include <io.h>
#include <windows.h>

namespace dozurazi::core {

// INVALID_HANDLE_VALUE for none (also for a standard stream the process was
// started without). The C library keeps owning the handle.
inline HANDLE HandleOfDescriptor(int fd) {
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

inline bool IsUsableHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace dozurazi::core
