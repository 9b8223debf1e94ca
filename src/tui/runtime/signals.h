#pragma once

#include <memory>
#include <vector>

#include "core/error.h"
#include "core/unique_fd.h"

namespace dozurazi::tui {

// Turns the signals a full-screen program cares about into bytes on a pipe,
// so that the input thread can poll for them next to the keyboard: window
// changes, the termination signals, suspend and continue. Fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restore the terminal at once and
// then take their previous action. A second termination signal while the
// first is still pending restores the terminal and ends the process, so a
// stuck update loop cannot hold the terminal hostage.
// Process-wide: one at a time. Destroying it puts the old handlers back.
class SignalRelay {
 public:
  static core::Result<std::unique_ptr<SignalRelay>> Install();
  ~SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;

  // The end of the pipe to poll.
  int fd() const { return read_fd_.get(); }
  // The signals that arrived since the last call, in order.
  std::vector<int> Drain();
  // Stops the process the way the shell expects (the default SIGTSTP action)
  // and returns once it is continued.
  static void StopProcess();

 private:
  SignalRelay(int read_fd, int write_fd) : read_fd_(read_fd), write_fd_(write_fd) {}
  core::UniqueFd read_fd_;
  core::UniqueFd write_fd_;
};

// The signal's name, e.g. "SIGTERM".
const char* SignalName(int signo);

}  // namespace dozurazi::tui
