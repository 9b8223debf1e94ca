#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/error.h"

namespace dozurazi::tui {

// What a relayed signal asks of the program.
enum class SignalKind {
  kWindowChange,  // the terminal has a new size
  kStop,          // a stop from outside (SIGTSTP)
  kContinue,      // continued after a stop (SIGCONT)
  kTermination,   // the program is to end
};

struct RelayedSignal {
  SignalKind kind = SignalKind::kTermination;
  int signo = 0;  // what SignalName names
  bool operator==(const RelayedSignal&) const = default;
};

// Turns the signals a full-screen program cares about into items the input
// thread waits for next to the keyboard: window changes, the termination
// signals, suspend and continue (on Windows: Ctrl+C, Ctrl+Break and the
// console's close, log-off and shut-down events, all terminations). Fatal
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT; on Windows an unhandled
// exception or an abort) restore the terminal at once and then take their
// previous action. A second termination while the first is still pending
// restores the terminal and ends the process, so a stuck update loop cannot
// hold the terminal hostage.
// Process-wide: one at a time. Destroying it puts the old handlers back.
class SignalRelay {
 public:
  static core::Result<std::unique_ptr<SignalRelay>> Install();
  ~SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;

  // Ready while signals wait to be drained: on POSIX the read end of a pipe
  // to poll, on Windows an event HANDLE to wait for.
  std::intptr_t waitable() const;
  // The signals that arrived since the last call, in order.
  std::vector<RelayedSignal> Drain();
  // Stops the process the way the shell expects (the default SIGTSTP action)
  // and returns once it is continued. Windows has no such stop: there it
  // returns at once, and CanStopProcess says so.
  static void StopProcess();
  static bool CanStopProcess();

 private:
  struct Channel;
  explicit SignalRelay(std::unique_ptr<Channel> channel);
  std::unique_ptr<Channel> channel_;
};

// The signal's name, e.g. "SIGTERM".
const char* SignalName(int signo);

}  // namespace dozurazi::tui
