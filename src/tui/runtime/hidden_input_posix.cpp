#include "tui/runtime/hidden_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace dozurazi::tui {
namespace {

// What the signal handlers need to put the terminal back. Process-wide
// because a handler cannot be handed anything else.
struct PromptState {
  int fd = -1;
  termios visible{};  // the modes found at the start
  termios hidden{};   // the same without echo
  volatile sig_atomic_t ended_by_signal = 0;
};
PromptState g_prompt;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous_ending[std::size(kEndingSignals)];
struct sigaction g_previous_stop;

// Shows the echo again and lets the signal take its previous action (for the
// default ones: end the process) once this handler returns.
extern "C" void OnEndingSignal(int signo) {
  int saved_errno = errno;
  tcsetattr(g_prompt.fd, TCSANOW, &g_prompt.visible);
  g_prompt.ended_by_signal = 1;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == signo) sigaction(signo, &g_previous_ending[i], nullptr);
  }
  raise(signo);
  errno = saved_errno;
}

// Ctrl+Z: the shell gets its terminal back with echo on; when the process is
// continued the echo is hidden again before the user types on.
extern "C" void OnStop(int) {
  int saved_errno = errno;
  tcsetattr(g_prompt.fd, TCSANOW, &g_prompt.visible);
  struct sigaction ours;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);
  sigset_t only_stop;
  sigemptyset(&only_stop);
  sigaddset(&only_stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only_stop, nullptr);  // stops here until continued
  sigaction(SIGTSTP, &ours, nullptr);
  tcsetattr(g_prompt.fd, TCSANOW, &g_prompt.hidden);
  errno = saved_errno;
}

// Installs `handler` for `signo` unless the signal is ignored (as under
// nohup), which is left as it is.
void InstallUnlessIgnored(int signo, void (*handler)(int), int flags, struct sigaction& previous) {
  sigaction(signo, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
}

// Echo off for its lifetime; the modes and the signal handlers are put back
// by the destructor.
class HiddenEcho {
 public:
  explicit HiddenEcho(int fd) {
    if (tcgetattr(fd, &g_prompt.visible) != 0) {
      error_ = errno;
      return;
    }
    g_prompt.fd = fd;
    g_prompt.ended_by_signal = 0;
    g_prompt.hidden = g_prompt.visible;
    // The caller writes the line end itself, so the newline is not echoed
    // either.
    g_prompt.hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    g_prompt.hidden.c_lflag |= ICANON | ISIG;
    g_prompt.hidden.c_iflag |= ICRNL;
    // No SA_RESTART: an ending signal whose previous action returns must
    // still stop the read.
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      InstallUnlessIgnored(kEndingSignals[i], OnEndingSignal, 0, g_previous_ending[i]);
    }
    InstallUnlessIgnored(SIGTSTP, OnStop, SA_RESTART, g_previous_stop);
    active_ = true;
    if (tcsetattr(fd, TCSANOW, &g_prompt.hidden) != 0) error_ = errno;
  }
  ~HiddenEcho() {
    if (!active_) return;
    tcsetattr(g_prompt.fd, TCSANOW, &g_prompt.visible);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &g_previous_ending[i], nullptr);
    }
    sigaction(SIGTSTP, &g_previous_stop, nullptr);
    g_prompt.fd = -1;
  }
  HiddenEcho(const HiddenEcho&) = delete;
  HiddenEcho& operator=(const HiddenEcho&) = delete;

  int error() const { return error_; }

 private:
  bool active_ = false;
  int error_ = 0;
};

}  // namespace

core::Result<std::string> ReadHiddenLine(int fd, size_t limit) {
  HiddenEcho echo_off(fd);
  if (echo_off.error() != 0) return core::Fail(std::strerror(echo_off.error()));
  std::string line;
  bool too_long = false;
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR && !g_prompt.ended_by_signal) continue;
      return core::Fail(errno == EINTR ? "interrupted" : std::strerror(errno));
    }
    if (n == 0) {
      if (line.empty()) return core::Fail("unexpected end of input");
      break;
    }
    if (c == '\n') break;
    // Keep reading to the line end so the rest is not left for the shell.
    if (line.size() > limit) {
      too_long = true;
      continue;
    }
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (too_long || line.size() > limit) return core::Fail("line longer than the limit");
  return line;
}

}  // namespace dozurazi::tui
