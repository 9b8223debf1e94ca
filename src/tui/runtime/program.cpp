#include "tui/runtime/program.h"

#include <exception>
#include <queue>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/terminal.h"
#include "tui/runtime/input_source.h"
#include "tui/runtime/keys.h"
#include "tui/runtime/message_queue.h"
#include "tui/runtime/renderer.h"
#include "tui/runtime/signals.h"
#include "tui/runtime/terminal.h"

namespace dozurazi::tui {

namespace {

// Messages the loop keeps to itself.
struct SignalMsg {
  RelayedSignal signal;
};
struct QuitRequestMsg {};
struct CommandFailedMsg {
  std::string what;
};

struct Timer {
  Clock::time_point when;
  uint64_t seq;  // keeps timers with the same deadline in the order they were made
  TickFn fn;
  bool operator>(const Timer& other) const {
    return when != other.when ? when > other.when : seq > other.seq;
  }
};

void PostEvents(MessageQueue& queue, std::vector<InputEvent> events) {
  for (auto& event : events) {
    std::visit([&](auto& e) { queue.Push(std::move(e)); }, event);
  }
}

}  // namespace

struct Program::Impl {
  Impl(ProgramModel& m, ProgramOptions o)
      : model(m), opts(o), queue(std::make_shared<MessageQueue>()) {}

  core::Status Run(int& killed_by_signal);
  core::Status SetUpTerminal();
  void StartInput();
  void StopInput();
  void InputLoop();
  void Loop();
  void Dispatch(const Msg& msg);
  void HandleSignal(const RelayedSignal& signal);
  void Suspend();
  void Execute(const Cmd& cmd);
  void FireDueTimers();
  void Draw();
  WindowSizeMsg CurrentSize() const;

  ProgramModel& model;
  ProgramOptions opts;
  std::shared_ptr<MessageQueue> queue;
  std::unique_ptr<FdOutput> fd_output;
  Output* out = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SignalRelay> relay;
  std::unique_ptr<TerminalModes> modes;
  std::thread input_thread;
  // What the input thread waits on; woken to stop it.
  std::unique_ptr<InputSource> input;

  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers;
  uint64_t timer_seq = 0;
  bool quitting = false;
  bool dirty = true;
  bool skip_next_continue = false;
  Clock::time_point last_frame{};
  std::optional<core::Error> failure;
  int killed = 0;
};

Program::Program(ProgramModel& model, ProgramOptions options)
    : impl_(std::make_unique<Impl>(model, options)) {}

Program::~Program() = default;

void Program::Send(Msg msg) {
  if (!msg.empty()) impl_->queue->Push(std::move(msg));
}

void Program::Quit() {
  impl_->queue->Push(QuitRequestMsg{});
}

core::Status Program::Run() {
  return impl_->Run(killed_by_signal_);
}

core::Status Program::Impl::Run(int& killed_by_signal) {
  if (opts.output) {
    out = opts.output;
  } else {
    fd_output = std::make_unique<FdOutput>(opts.output_fd);
    out = fd_output.get();
  }
  WindowSizeMsg size = CurrentSize();
  renderer = std::make_unique<Renderer>(*out, size.width, size.height);

  // Handlers first, so that a signal during the set-up still finds them.
  if (opts.handle_signals) {
    auto installed = SignalRelay::Install();
    if (!installed) return core::Fail(core::Wrap("setting up the terminal", installed.error()));
    relay = std::move(*installed);
  }
  if (auto status = SetUpTerminal(); !status) {
    modes.reset();
    relay.reset();
    return status;
  }

  try {
    StartInput();
    Execute(model.Init());
    Dispatch(size);
    Draw();
    Loop();
    if (!failure && dirty) Draw();
  } catch (const std::exception& e) {
    failure = core::Error(std::string("terminal program: ") + e.what());
  } catch (...) {
    failure = core::Error("terminal program: unknown exception");
  }
  StopInput();
  modes.reset();  // restores the terminal
  relay.reset();
  queue->Close();
  killed_by_signal = killed;
  if (failure) return core::Fail(*failure);
  return {};
}

core::Status Program::Impl::SetUpTerminal() {
  if (!opts.setup_terminal || opts.input_fd < 0 || !core::IsConsole(opts.input_fd)) return {};
  modes = std::make_unique<TerminalModes>(opts.input_fd, opts.output ? -1 : opts.output_fd, *out);
  if (auto status = modes->EnableRawMode(); !status) {
    return core::Fail(core::Wrap("setting up the terminal", status.error()));
  }
  if (opts.alt_screen) modes->EnterAltScreen();
  modes->HideCursor();
  modes->EnableBracketedPaste();
  if (opts.mouse_wheel) modes->EnableMouse();
  return {};
}

WindowSizeMsg Program::Impl::CurrentSize() const {
  WindowSizeMsg size{opts.default_width, opts.default_height};
  if (!opts.output && QueryWindowSize(opts.output_fd, size.width, size.height)) return size;
  if (opts.input_fd >= 0 && opts.setup_terminal &&
      QueryWindowSize(opts.input_fd, size.width, size.height)) {
    return size;
  }
  return size;
}

void Program::Impl::StartInput() {
  auto opened = OpenInputSource(opts.input_fd, relay.get());
  if (!opened) throw std::runtime_error(opened.error().message());
  input = std::move(*opened);
  input_thread = std::thread([this] { InputLoop(); });
}

void Program::Impl::StopInput() {
  if (input_thread.joinable()) {
    input->Wake();
    input_thread.join();
  }
  input.reset();
}

void Program::Impl::InputLoop() {
  KeyDecoder decoder;
  while (true) {
    std::optional<std::chrono::milliseconds> timeout;
    if (decoder.HasPending()) timeout = decoder.InPaste() ? opts.paste_timeout : opts.esc_timeout;
    InputReady ready = input->Wait(timeout);
    if (ready.stopped) return;
    if (ready.timed_out) {
      PostEvents(*queue, decoder.Flush());
      continue;
    }
    for (const RelayedSignal& signal : ready.signals) queue->Push(SignalMsg{signal});
    if (!ready.bytes.empty()) PostEvents(*queue, decoder.Feed(ready.bytes));
    // End of input: what is pending is all there will be.
    if (ready.ended) PostEvents(*queue, decoder.Flush());
  }
}

void Program::Impl::Loop() {
  while (!quitting) {
    std::optional<Clock::time_point> wake;
    if (!timers.empty()) wake = timers.top().when;
    if (dirty) {
      auto due = last_frame + opts.frame_interval;
      wake = wake ? std::min(*wake, due) : due;
    }
    if (auto msg = queue->PopUntil(wake)) Dispatch(*msg);
    if (quitting) break;
    FireDueTimers();
    if (dirty && Clock::now() >= last_frame + opts.frame_interval) Draw();
  }
}

void Program::Impl::FireDueTimers() {
  auto now = Clock::now();
  while (!quitting && !timers.empty() && timers.top().when <= now) {
    Timer timer = timers.top();
    timers.pop();
    Msg msg = timer.fn ? timer.fn(now) : Msg{};
    if (!msg.empty()) Dispatch(msg);
  }
}

void Program::Impl::Draw() {
  renderer->Render(model.View());
  dirty = false;
  last_frame = Clock::now();
}

void Program::Impl::Dispatch(const Msg& msg) {
  if (auto* sig = msg.As<SignalMsg>()) return HandleSignal(sig->signal);
  if (msg.Is<QuitRequestMsg>()) {
    quitting = true;
    return;
  }
  if (auto* failed = msg.As<CommandFailedMsg>()) {
    failure = core::Error("terminal program: command failed: " + failed->what);
    quitting = true;
    return;
  }
  if (auto* size = msg.As<WindowSizeMsg>()) renderer->Resize(size->width, size->height);
  if (auto* key = msg.As<KeyMsg>()) {
    if (opts.suspend_on_ctrl_z && key->type == KeyType::kCtrl && key->runes == "z" && !key->alt) {
      return Suspend();
    }
  }
  Cmd cmd = model.Update(msg);
  dirty = true;
  Execute(cmd);
}

void Program::Impl::HandleSignal(const RelayedSignal& signal) {
  switch (signal.kind) {
    case SignalKind::kWindowChange:
      Dispatch(CurrentSize());
      return;
    case SignalKind::kStop:
      Suspend();
      return;
    case SignalKind::kContinue:
      if (skip_next_continue) {
        skip_next_continue = false;
        return;
      }
      // Stopped by someone else (SIGSTOP): the shell may have reset the modes.
      if (modes) {
        modes->Restore();
        modes->Reapply();
      }
      renderer->Invalidate();
      Dispatch(CurrentSize());
      return;
    case SignalKind::kTermination:
      killed = signal.signo;
      failure = core::Error(std::string("interrupted by ") + SignalName(signal.signo));
      quitting = true;
      return;
  }
}

void Program::Impl::Suspend() {
  // Not a terminal: nothing to hand back. Where the system cannot stop a
  // process (Windows), Ctrl+Z does nothing at all.
  if (!modes || !SignalRelay::CanStopProcess()) return;
  modes->Restore();
  SignalRelay::StopProcess();
  skip_next_continue = relay != nullptr;
  modes->Reapply();
  renderer->Invalidate();
  Dispatch(CurrentSize());
}

void Program::Impl::Execute(const Cmd& cmd) {
  const detail::CmdNode* node = cmd.node();
  if (!node) return;
  using Kind = detail::CmdNode::Kind;
  switch (node->kind) {
    case Kind::kRun: {
      // Detached: a command may block forever (a stream that never ends) and
      // must not keep the program from quitting. It holds the queue, not us.
      std::thread([q = queue, fn = node->fn] {
        Msg msg;
        try {
          msg = fn();
        } catch (const std::exception& e) {
          q->Push(CommandFailedMsg{e.what()});
          return;
        } catch (...) {
          q->Push(CommandFailedMsg{"unknown exception"});
          return;
        }
        if (!msg.empty()) q->Push(std::move(msg));
      }).detach();
      return;
    }
    case Kind::kBatch:
      for (const Cmd& part : node->batch) Execute(part);
      return;
    case Kind::kTick:
      timers.push(Timer{Clock::now() + node->delay, timer_seq++, node->tick});
      return;
    case Kind::kQuit:
      quitting = true;
      return;
  }
}

}  // namespace dozurazi::tui
