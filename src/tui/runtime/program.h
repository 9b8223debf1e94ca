#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"
#include "tui/runtime/command.h"
#include "tui/runtime/message.h"
#include "tui/runtime/output.h"

namespace dozurazi::tui {

// What a Program runs. Every call happens on the update thread, one message
// at a time, so a model needs no locks.
class ProgramModel {
 public:
  virtual ~ProgramModel() = default;
  virtual Cmd Init() { return {}; }
  virtual Cmd Update(const Msg& msg) = 0;
  // The whole screen; called when a frame is due, not after every message.
  virtual std::string View() = 0;
};

struct ProgramOptions {
  int input_fd = 0;   // keys come from here; -1 for none
  int output_fd = 1;  // frames go here unless `output` is given
  Output* output = nullptr;
  // Raw mode, alternate screen, hidden cursor and bracketed paste; only done
  // when `input_fd` is a terminal.
  bool setup_terminal = true;
  bool alt_screen = true;
  bool handle_signals = true;
  // Mouse reports, for the wheel keys (kWheelUp, kWheelDown). Without them
  // many terminals turn the wheel on the alternate screen into Up and Down.
  bool mouse_wheel = false;
  // Ctrl+Z (and SIGTSTP) suspends the program instead of reaching the model.
  bool suspend_on_ctrl_z = true;
  // The size reported when the output is not a terminal.
  int default_width = 80;
  int default_height = 24;
  // The shortest time between frames; a frame that answers a key or a paste
  // is drawn at once.
  std::chrono::milliseconds frame_interval{16};
  // How long after the read that brought it an Esc waits for the rest of a
  // sequence. A terminal writes a sequence whole, so its rest comes in the
  // same read or right behind it; a lone Esc then shows without a felt delay.
  std::chrono::milliseconds esc_timeout{8};
  // How long a bracketed paste may pause before what came is delivered.
  std::chrono::milliseconds paste_timeout{500};
};

// Runs a model: reads keys, window sizes and signals, runs commands, keeps
// the timers and draws the views. The terminal is restored on every way out
// of Run: a quit, an error, an exception, a termination signal, and (by the
// emergency path) a fatal signal.
class Program {
 public:
  explicit Program(ProgramModel& model, ProgramOptions options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Runs until the model quits. Fails when the terminal cannot be set up,
  // when Update, View or a command throws, or with "interrupted by SIGTERM"
  // (and the like) when a termination signal arrived.
  core::Status Run();

  // Delivers a message from any thread, also before Run; dropped after it.
  void Send(Msg msg);
  // Ends the program from any thread.
  void Quit();

  // The termination signal that ended Run, or 0; a caller may re-raise it
  // after its own clean-up so that the parent sees how the process ended.
  int killed_by_signal() const { return killed_by_signal_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int killed_by_signal_ = 0;
};

}  // namespace dozurazi::tui
