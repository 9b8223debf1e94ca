#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "tui/runtime/terminal.h"
#include "tui/runtime/terminal_emergency.h"

namespace dozurazi::tui {

namespace {

// State for the emergency path, written only on the update thread while the
// program runs and read by signal handlers. Plain buffers, no allocation.
struct EmergencyState {
  std::atomic<bool> has_termios{false};
  struct termios termios {};
  std::atomic<int> in_fd{-1};
  std::atomic<int> out_fd{-1};
  char bytes[512] = {};
  std::atomic<size_t> length{0};
  // Set while an EchoOff is alive: the modes it switched to.
  std::atomic<bool> has_echo_off{false};
  struct termios echo_off {};
};
EmergencyState g_emergency;

}  // namespace

core::Status TerminalModes::EnableRawMode() {
  struct termios saved {};
  if (tcgetattr(in_fd_, &saved) != 0) {
    return core::Fail(std::string("reading the terminal mode: ") + std::strerror(errno));
  }
  struct termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
    return core::Fail(std::string("setting raw mode: ") + std::strerror(errno));
  }
  int fd = in_fd_;
  changes_.push_back(Change{[fd, raw] { tcsetattr(fd, TCSANOW, &raw); },
                            [fd, saved] { tcsetattr(fd, TCSANOW, &saved); }, ""});
  g_emergency.termios = saved;
  g_emergency.in_fd = in_fd_;
  g_emergency.has_termios = true;
  raw_ = true;
  PublishEmergencyState();
  return {};
}

namespace detail {

void PublishEmergencyBytes(int out_fd, std::string_view bytes) {
  size_t n = std::min(bytes.size(), sizeof(g_emergency.bytes));
  g_emergency.length = 0;
  // An empty view may hold no pointer at all, which memcpy must not get.
  if (n > 0) std::memcpy(g_emergency.bytes, bytes.data(), n);
  g_emergency.out_fd = out_fd;
  g_emergency.length = n;
}

void SetEmergencyInputModes(bool saved_modes_apply) {
  g_emergency.has_termios = saved_modes_apply;
}

}  // namespace detail

void EmergencyRestoreTerminal() noexcept {
  int out_fd = g_emergency.out_fd.load();
  size_t length = g_emergency.length.load();
  if (out_fd >= 0 && length > 0) {
    size_t done = 0;
    while (done < length) {
      ssize_t n = ::write(out_fd, g_emergency.bytes + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  if (g_emergency.has_termios.load()) {
    tcsetattr(g_emergency.in_fd.load(), TCSANOW, &g_emergency.termios);
  }
}

EchoOff::EchoOff(int fd) : fd_(fd) {
  struct termios found {};
  if (tcgetattr(fd, &found) != 0) {
    error_ = errno;
    return;
  }
  struct termios hidden = found;
  // The caller writes the line end itself, so the newline is not echoed
  // either.
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  hidden.c_lflag |= ICANON | ISIG;
  hidden.c_iflag |= ICRNL;
  g_emergency.length = 0;
  g_emergency.termios = found;
  g_emergency.echo_off = hidden;
  g_emergency.in_fd = fd;
  g_emergency.has_termios = true;
  saved_ = true;
}

EchoOff::~EchoOff() {
  if (!saved_) return;
  g_emergency.has_echo_off = false;
  EmergencyRestoreTerminal();
  g_emergency.has_termios = false;
}

int EchoOff::Hide() {
  if (!saved_) return error_;
  if (tcsetattr(fd_, TCSANOW, &g_emergency.echo_off) != 0) return errno;
  g_emergency.has_echo_off = true;
  return 0;
}

void ReapplyEchoOff() noexcept {
  if (g_emergency.has_echo_off.load()) {
    tcsetattr(g_emergency.in_fd.load(), TCSANOW, &g_emergency.echo_off);
  }
}

bool QueryWindowSize(int fd, int& width, int& height) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  width = ws.ws_col;
  height = ws.ws_row;
  return true;
}

}  // namespace dozurazi::tui
