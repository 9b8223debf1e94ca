#include <io.h>
#include <windows.h>

#include <algorithm>

#include "core/descriptor_handle_windows.h"
#include "tui/runtime/output.h"

namespace dozurazi::tui {

// The bytes go out unchanged, escape sequences and UTF-8 included: a console
// reads them as such once the terminal modes switched its output to escape
// sequences and UTF-8, and a pipe gets them as on Linux.
void FdOutput::Write(std::string_view bytes) {
  HANDLE handle = core::HandleOfDescriptor(fd_);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    // One call takes at most a DWORD's worth; frames are far smaller.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return;  // the terminal is gone; nothing useful left to do with the frame
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace dozurazi::tui
