#include <io.h>
#include <windows.h>

#include <cstddef>
#include <string_view>

#include "core/descriptor_handle_windows.h"
#include "core/msys_pty_name.h"
#include "core/terminal.h"

namespace dozurazi::core {
namespace {

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return IsUsableHandle(handle) && GetConsoleMode(handle, &mode) != 0;
}

bool IsMsysPtyHandle(HANDLE handle) {
  if (!IsUsableHandle(handle) || GetFileType(handle) != FILE_TYPE_PIPE) return false;
  // Such a name is well under a hundred characters; a longer one does not
  // fit and is not one.
  constexpr size_t kNameChars = 256;
  alignas(FILE_NAME_INFO) unsigned char buffer[sizeof(FILE_NAME_INFO) + kNameChars * sizeof(WCHAR)];
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer, sizeof buffer)) return false;
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
  return IsMsysPtyName(std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR)));
}

bool IsTerminalHandle(HANDLE handle) {
  return IsConsoleHandle(handle) || IsMsysPtyHandle(handle);
}

}  // namespace

bool IsTerminal(int fd) {
  return IsTerminalHandle(HandleOfDescriptor(fd));
}
bool IsStdinTerminal() {
  return IsTerminalHandle(GetStdHandle(STD_INPUT_HANDLE));
}
bool IsStdoutTerminal() {
  return IsTerminalHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}
bool IsStderrTerminal() {
  return IsTerminalHandle(GetStdHandle(STD_ERROR_HANDLE));
}

bool IsConsole(int fd) {
  return IsConsoleHandle(HandleOfDescriptor(fd));
}
bool IsStdinConsole() {
  return IsConsoleHandle(GetStdHandle(STD_INPUT_HANDLE));
}

}  // namespace dozurazi::core
