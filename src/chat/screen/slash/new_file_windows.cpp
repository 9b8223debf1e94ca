// Windows-only: a new file for `/save`.

#include <windows.h>

#include <algorithm>

#include "chat/screen/slash/new_file.h"
#include "core/file_names_windows.h"
#include "core/owner_only_acl_windows.h"
#include "core/unique_handle_windows.h"
#include "core/wide_text.h"

namespace dozurazi::chat {

core::Result<NewFileOutcome> WriteNewFileOnce(const std::string& path, std::string_view text) {
  const std::wstring wide = core::Widen(path);
  // "/save CON" or "/save nul.md" would write to a device, which no
  // "does it exist" test refuses: the name is taken.
  if (core::DeviceName(wide)) return NewFileOutcome::kTaken;
  auto security = core::OwnerOnlySecurity::Make(core::OwnerOnlySecurity::Kind::kFile);
  if (!security) return core::Fail(core::Wrap("writing " + path, security.error()));
  // CREATE_NEW: a file that appears meanwhile is never replaced either.
  core::UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      security->Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
  if (!file) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFileOutcome::kTaken;
    return core::Fail("writing " + path + ": " + core::SystemErrorText(error));
  }
  bool ok = true;
  while (ok && !text.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 30));
    ok = WriteFile(file.get(), text.data(), chunk, &written, nullptr) && written > 0;
    text.remove_prefix(ok ? written : 0);
  }
  ok = ok && FlushFileBuffers(file.get());
  if (!ok) {
    std::string why = core::SystemErrorText(GetLastError());
    file.reset();
    DeleteFileW(wide.c_str());
    return core::Fail("writing " + path + ": " + why);
  }
  return NewFileOutcome::kWritten;
}

}  // namespace dozurazi::chat
