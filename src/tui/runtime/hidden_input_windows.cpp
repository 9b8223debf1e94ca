#include "core/descriptor_handle_windows.h"
#include "tui/runtime/hidden_input.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <iterator>
#include <string>

#include "core/wide_text.h"
#include "tui/runtime/terminal.h"

namespace dozurazi::tui {
namespace {

// Set by Ctrl+C, Ctrl+Break or the console's close, so that a read the
// event cut short is not taken for a line.
std::atomic<bool> g_ended_by_control{false};

// Shows the echo again and lets the next handler act (for the system's own:
// end the process) once this one returns.
BOOL WINAPI OnControl(DWORD) {
  EmergencyRestoreTerminal();
  g_ended_by_control = true;
  return FALSE;
}

// The prompt's control handler for its lifetime.
class PromptControlHandler {
 public:
  PromptControlHandler() {
    g_ended_by_control = false;
    SetConsoleCtrlHandler(OnControl, TRUE);
  }
  ~PromptControlHandler() { SetConsoleCtrlHandler(OnControl, FALSE); }
  PromptControlHandler(const PromptControlHandler&) = delete;
  PromptControlHandler& operator=(const PromptControlHandler&) = delete;
};

// Ctrl+Z then Enter is how a Windows console ends its input.
constexpr wchar_t kEndOfInput = 0x1A;

}  // namespace

core::Result<std::string> ReadHiddenLine(int fd, size_t limit) {
  // The handler outlives the echo's absence: the mode is back before the
  // control events take their previous actions again.
  PromptControlHandler control;
  EchoOff echo_off(fd);
  if (echo_off.error() != 0) return core::Fail(core::SystemErrorText(echo_off.error()));
  if (int error = echo_off.Hide(); error != 0) return core::Fail(core::SystemErrorText(error));
  HANDLE in = core::HandleOfDescriptor(fd);
  std::wstring line;
  bool too_long = false;
  bool line_end = false;
  while (!line_end) {
    wchar_t chunk[256];
    DWORD got = 0;
    if (!ReadConsoleW(in, chunk, static_cast<DWORD>(std::size(chunk)), &got, nullptr)) {
      if (g_ended_by_control) return core::Fail("interrupted");
      return core::Fail(core::SystemErrorText(GetLastError()));
    }
    if (got == 0) {
      // Ctrl+C cuts the read short, and its handler runs on a thread of its
      // own: give it the moment it takes to say so.
      if (!g_ended_by_control) Sleep(50);
    }
    if (g_ended_by_control) return core::Fail("interrupted");
    if (got == 0) {
      if (line.empty()) return core::Fail("unexpected end of input");
      break;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (chunk[i] == L'\n') {
        line_end = true;
        break;
      }
      // Keep reading to the line end so the rest is not left for the shell.
      // Every UTF-16 unit is at least one byte of UTF-8.
      if (line.size() > limit) {
        too_long = true;
        continue;
      }
      line.push_back(chunk[i]);
    }
  }
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  if (size_t end = line.find(kEndOfInput); end != std::wstring::npos) {
    line.resize(end);
    if (line.empty()) return core::Fail("unexpected end of input");
  }
  std::string text = core::Narrow(line);
  if (too_long || text.size() > limit) return core::Fail("line longer than the limit");
  return text;
}

}  // namespace dozurazi::tui
