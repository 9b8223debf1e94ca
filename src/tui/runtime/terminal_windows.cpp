#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/descriptor_handle_windows.h"
#include "core/wide_text.h"
#include "tui/runtime/terminal.h"
#include "tui/runtime/terminal_emergency.h"

namespace dozurazi::tui {

namespace {

std::string LastErrorText() {
  return core::SystemErrorText(GetLastError());
}

// What a console looked like before the program changed it.
struct ConsoleState {
  DWORD in_mode = 0;
  bool has_out_mode = false;
  DWORD out_mode = 0;
  UINT in_code_page = 0;
  UINT out_code_page = 0;
};

void SetConsole(HANDLE in, HANDLE out, const ConsoleState& state) {
  SetConsoleMode(in, state.in_mode);
  if (state.has_out_mode) SetConsoleMode(out, state.out_mode);
  if (state.in_code_page != 0) SetConsoleCP(state.in_code_page);
  if (state.out_code_page != 0) SetConsoleOutputCP(state.out_code_page);
}

// State for the emergency path, written only on the update thread while the
// program runs and read by console control handlers and the crash handlers,
// which run on other threads. Plain buffers, no allocation.
struct EmergencyState {
  std::atomic<bool> has_console{false};
  ConsoleState console;
  std::atomic<HANDLE> in{INVALID_HANDLE_VALUE};
  std::atomic<HANDLE> out_console{INVALID_HANDLE_VALUE};
  std::atomic<HANDLE> out{INVALID_HANDLE_VALUE};
  char bytes[512] = {};
  std::atomic<size_t> length{0};
  // Set while an EchoOff is alive: the input mode it switched to.
  std::atomic<bool> has_echo_off{false};
  DWORD echo_off = 0;
};
EmergencyState g_emergency;

}  // namespace

core::Status TerminalModes::EnableRawMode() {
  HANDLE in = core::HandleOfDescriptor(in_fd_);
  ConsoleState saved;
  if (!GetConsoleMode(in, &saved.in_mode)) {
    return core::Fail("reading the console mode: " + LastErrorText());
  }
  HANDLE out = core::HandleOfDescriptor(out_fd_);
  saved.has_out_mode = core::IsUsableHandle(out) && GetConsoleMode(out, &saved.out_mode);
  saved.in_code_page = GetConsoleCP();
  saved.out_code_page = GetConsoleOutputCP();

  ConsoleState raw = saved;
  raw.in_mode &=
      ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  raw.in_mode |= ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT;
  raw.in_code_page = CP_UTF8;
  raw.out_code_page = CP_UTF8;
  if (!SetConsoleMode(in, raw.in_mode)) {
    return core::Fail("setting raw mode: " + LastErrorText());
  }
  if (saved.has_out_mode) {
    raw.out_mode = saved.out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                   DISABLE_NEWLINE_AUTO_RETURN;
    if (!SetConsoleMode(out, raw.out_mode)) {
      // Consoles that know escape sequences but not this flag add a carriage
      // return to every line feed, which the renderer does not rely on.
      raw.out_mode &= ~static_cast<DWORD>(DISABLE_NEWLINE_AUTO_RETURN);
      if (!SetConsoleMode(out, raw.out_mode)) {
        const std::string cause = LastErrorText();
        SetConsoleMode(in, saved.in_mode);
        return core::Fail("turning on escape sequences on the console: " + cause);
      }
    }
  }
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
  changes_.push_back(Change{[in, out, raw] { SetConsole(in, out, raw); },
                            [in, out, saved] { SetConsole(in, out, saved); }, ""});
  g_emergency.console = saved;
  g_emergency.in = in;
  g_emergency.out_console = out;
  g_emergency.has_console = true;
  raw_ = true;
  PublishEmergencyState();
  return {};
}

namespace detail {

void PublishEmergencyBytes(int out_fd, std::string_view bytes) {
  size_t n = std::min(bytes.size(), sizeof(g_emergency.bytes));
  g_emergency.length = 0;
  if (n > 0) std::memcpy(g_emergency.bytes, bytes.data(), n);
  g_emergency.out = core::HandleOfDescriptor(out_fd);
  g_emergency.length = n;
}

void SetEmergencyInputModes(bool saved_modes_apply) {
  g_emergency.has_console = saved_modes_apply;
}

}  // namespace detail

void EmergencyRestoreTerminal() noexcept {
  HANDLE out = g_emergency.out.load();
  size_t length = g_emergency.length.load();
  // The bytes first: the console only reads them as sequences while its
  // output mode still says so.
  if (core::IsUsableHandle(out) && length > 0) {
    size_t done = 0;
    while (done < length) {
      DWORD written = 0;
      if (!WriteFile(out, g_emergency.bytes + done, static_cast<DWORD>(length - done), &written,
                     nullptr) ||
          written == 0) {
        break;
      }
      done += written;
    }
  }
  if (g_emergency.has_console.load()) {
    SetConsole(g_emergency.in.load(), g_emergency.out_console.load(), g_emergency.console);
  }
}

EchoOff::EchoOff(int fd) : fd_(fd) {
  HANDLE in = core::HandleOfDescriptor(fd);
  DWORD found = 0;
  if (!GetConsoleMode(in, &found)) {
    error_ = static_cast<int>(GetLastError());
    if (error_ == 0) error_ = ERROR_INVALID_HANDLE;
    return;
  }
  // The caller writes the line end itself. Echo needs line input, and Ctrl+C
  // must still interrupt.
  DWORD hidden =
      (found & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  g_emergency.length = 0;
  // Only the input mode changes; the code pages and the output stay.
  g_emergency.console = ConsoleState{.in_mode = found};
  g_emergency.echo_off = hidden;
  g_emergency.in = in;
  g_emergency.has_console = true;
  saved_ = true;
}

EchoOff::~EchoOff() {
  if (!saved_) return;
  g_emergency.has_echo_off = false;
  EmergencyRestoreTerminal();
  g_emergency.has_console = false;
}

int EchoOff::Hide() {
  if (!saved_) return error_;
  if (!SetConsoleMode(core::HandleOfDescriptor(fd_), g_emergency.echo_off)) {
    return static_cast<int>(GetLastError());
  }
  g_emergency.has_echo_off = true;
  return 0;
}

void ReapplyEchoOff() noexcept {
  if (g_emergency.has_echo_off.load()) {
    SetConsoleMode(g_emergency.in.load(), g_emergency.echo_off);
  }
}

bool QueryWindowSize(int fd, int& width, int& height) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(core::HandleOfDescriptor(fd), &info)) return false;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return false;
  width = columns;
  height = rows;
  return true;
}

}  // namespace dozurazi::tui
