#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/wide_text.h"
#include "tui/widgets/clipboard_write.h"

namespace dozurazi::tui {
namespace {

std::string LastErrorText() {
  return core::SystemErrorText(GetLastError());
}

// The clipboard needs a window to own what is put on it (without one the
// system may refuse the data); a message-only window, for as long as the
// copy takes. The text stays on the clipboard after the window is gone.
class OwnerWindow {
 public:
  OwnerWindow()
      : hwnd_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr)) {}
  ~OwnerWindow() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// Another program may hold the clipboard for a moment: it is asked again
// until `timeout` passes.
bool OpenWithin(HWND owner, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!OpenClipboard(owner)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

core::Status CopyWithTool(std::string_view text, std::chrono::milliseconds timeout) {
  const std::wstring wide = core::Widen(text);
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return core::Fail("copying to the clipboard: " + LastErrorText());
  void* locked = GlobalLock(memory);
  if (locked == nullptr) {
    const std::string cause = LastErrorText();
    GlobalFree(memory);
    return core::Fail("copying to the clipboard: " + cause);
  }
  std::memcpy(locked, wide.c_str(), bytes);
  GlobalUnlock(memory);

  OwnerWindow owner;
  if (!OpenWithin(owner.get(), timeout)) {
    const std::string cause = LastErrorText();
    GlobalFree(memory);
    return core::Fail("copying to the clipboard: " + cause);
  }
  std::string failure;
  if (!EmptyClipboard()) {
    failure = LastErrorText();
  } else if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    failure = LastErrorText();
  } else {
    memory = nullptr;  // the clipboard owns it now
  }
  CloseClipboard();
  if (memory != nullptr) GlobalFree(memory);
  if (!failure.empty()) return core::Fail("copying to the clipboard: " + failure);
  return {};
}

}  // namespace dozurazi::tui
