#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "tui/runtime/output.h"

namespace dozurazi::tui {

// The changes a full-screen program makes to its terminal, kept on an undo
// stack: Restore undoes them newest first, Reapply redoes them (after a
// suspend). The saved modes are also published to EmergencyRestoreTerminal,
// which a fatal-signal handler may call.
class TerminalModes {
 public:
  // `in_fd` is the terminal whose line discipline changes; escape sequences
  // go to `out` (and to `out_fd` on the emergency path, -1 for none). On
  // Windows both are consoles: `out_fd`'s console learns escape sequences.
  TerminalModes(int in_fd, int out_fd, Output& out);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Raw input: no echo, no line editing, no signal keys (Ctrl+C, Ctrl+Z
  // arrive as keys), no output processing. On Windows: the console's input
  // as escape sequences (with its size changes), its output interpreting
  // them without adding carriage returns, and UTF-8 both ways.
  core::Status EnableRawMode();
  void EnterAltScreen();
  void HideCursor();
  void EnableBracketedPaste();
  // Button and wheel reports in the SGR encoding. Terminals then leave text
  // selection to Shift with the mouse.
  void EnableMouse();

  void Restore();
  void Reapply();
  bool applied() const { return applied_; }

 private:
  struct Change {
    std::function<void()> apply;
    std::function<void()> undo;
    std::string undo_bytes;  // what the emergency path writes to undo it
  };
  void PushSequence(const std::string& on, const std::string& off);
  void PublishEmergencyState() const;

  int in_fd_;
  int out_fd_;
  Output& out_;
  std::vector<Change> changes_;
  bool applied_ = true;
  bool raw_ = false;
};

// Echo switched off on the terminal `fd` while line editing and the signal
// keys stay, for a line typed in secret. Like TerminalModes it publishes the
// modes it found to EmergencyRestoreTerminal, so a signal handler puts them
// back the same way; the destructor restores them. Process-wide: one at a time.
class EchoOff {
 public:
  // Reads the modes; error() tells whether that failed.
  explicit EchoOff(int fd);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  // Hides the echo; the system's error code of a failure (errno, on Windows
  // GetLastError), 0 on success.
  int Hide();
  // The system's error code of reading the modes, 0 when they were read.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  bool saved_ = false;
};

// Puts the terminal back as the last TerminalModes or EchoOff found it. Only
// calls async-signal-safe functions (write, tcsetattr; on Windows WriteFile
// and the console mode and code page setters), and allocates nothing.
void EmergencyRestoreTerminal() noexcept;

// Hides the echo again as the live EchoOff did, after a stop that restored
// the terminal. Async-signal-safe.
void ReapplyEchoOff() noexcept;

// The terminal size of `fd` in cells; false when it is not a terminal. On
// Windows the size of the console's window, not of its scroll-back buffer.
bool QueryWindowSize(int fd, int& width, int& height);

}  // namespace dozurazi::tui
