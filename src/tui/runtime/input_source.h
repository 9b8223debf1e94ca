#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "tui/runtime/signals.h"

namespace dozurazi::tui {

// What one wait of the input thread brought.
struct InputReady {
  // Wake was called, or waiting itself failed: the input thread ends.
  bool stopped = false;
  // Nothing came within the timeout.
  bool timed_out = false;
  // Relayed signals; on Windows also the console's size changes.
  std::vector<RelayedSignal> signals;
  // What was typed, as a terminal sends it: UTF-8 text and escape sequences.
  std::string bytes;
  // The input reached its end or failed; it is not waited for again.
  bool ended = false;
};

// The input thread's one wait, for the keyboard, the signal relay and the
// program's wake-up together. On POSIX it polls the input descriptor, the
// relay's pipe and a wake pipe. On Windows it waits for a console's input
// records (keys become UTF-8, size changes kWindowChange) or, for a pipe or a
// file, for the bytes a reader thread got, next to the relay's and a wake
// event.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Waits until something came, at most `timeout` (none: without limit).
  virtual InputReady Wait(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Ends the current or the next Wait with `stopped`; from any thread.
  virtual void Wake() = 0;
};

// The input source for `input_fd` (-1 for none) and `relay` (may be null),
// which must outlive it.
core::Result<std::unique_ptr<InputSource>> OpenInputSource(int input_fd, SignalRelay* relay);

}  // namespace dozurazi::tui
