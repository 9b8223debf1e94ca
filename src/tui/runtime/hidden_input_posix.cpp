#include "tui/runtime/hidden_input.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "tui/runtime/terminal.h"

namespace dozurazi::tui {
namespace {

// Set by a termination signal, so the read it interrupted ends.
volatile sig_atomic_t g_ended_by_signal = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous_ending[std::size(kEndingSignals)];
struct sigaction g_previous_stop;

// Shows the echo again and lets the signal take its previous action (for the
// default ones: end the process) once this handler returns.
extern "C" void OnEndingSignal(int signo) {
  int saved_errno = errno;
  EmergencyRestoreTerminal();
  g_ended_by_signal = 1;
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
  EmergencyRestoreTerminal();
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
  ReapplyEchoOff();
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

// The prompt's signal handlers for its lifetime; the previous ones after.
class PromptSignals {
 public:
  PromptSignals() {
    g_ended_by_signal = 0;
    // No SA_RESTART: an ending signal whose previous action returns must
    // still stop the read.
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      InstallUnlessIgnored(kEndingSignals[i], OnEndingSignal, 0, g_previous_ending[i]);
    }
    InstallUnlessIgnored(SIGTSTP, OnStop, SA_RESTART, g_previous_stop);
  }
  ~PromptSignals() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &g_previous_ending[i], nullptr);
    }
    sigaction(SIGTSTP, &g_previous_stop, nullptr);
  }
  PromptSignals(const PromptSignals&) = delete;
  PromptSignals& operator=(const PromptSignals&) = delete;
};

}  // namespace

core::Result<std::string> ReadHiddenLine(int fd, size_t limit) {
  // The handlers outlive the echo's absence: the modes are back before the
  // signals take their previous actions again.
  PromptSignals signals;
  EchoOff echo_off(fd);
  if (echo_off.error() != 0) return core::Fail(std::strerror(echo_off.error()));
  if (int error = echo_off.Hide(); error != 0) return core::Fail(std::strerror(error));
  std::string line;
  bool too_long = false;
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR && !g_ended_by_signal) continue;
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
