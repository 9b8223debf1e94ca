#include "tui/runtime/program.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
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
#include "tui/runtime/worker_pool.h"

namespace dozurazi::tui {

namespace {

// Commands are few and mostly short (opening a stream, posting a result);
// starting a thread for each cost more than the work of many. A local
// command may hold its worker for up to its limit even after its turn was
// cancelled, so there are enough workers that a few of those abandoned at
// once still leave room for the next turn.
constexpr size_t kCommandThreads = 8;
// Messages a subscription may have waiting for Update: enough to keep the
// loop busy across a burst, few enough that memory does not follow it (a
// message may carry a batch of a stream's items).
constexpr size_t kSubscriptionWindow = 16;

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
      : model(m), opts(o), queue(std::make_shared<MessageQueue>()), workers(kCommandThreads) {}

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
  void RunCommand(const Cmd::Fn& fn);
  void StartSubscription(const Cmd::Fn& next);
  void EndSubscriptions();
  bool FrameDue(Clock::time_point now) const;
  bool TimerDue(Clock::time_point now) const;
  void FireDueTimers();
  void Draw();
  WindowSizeMsg CurrentSize() const;

  ProgramModel& model;
  ProgramOptions opts;
  std::shared_ptr<MessageQueue> queue;
  // Taken from the queue, not yet handled.
  std::deque<QueuedMsg> inbox;
  WorkerPool workers;
  std::vector<std::weak_ptr<SubscriptionFlow>> subscriptions;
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
  // A key or a paste changed the model: its frame is drawn at once, without
  // waiting for the frame interval.
  bool answer_input = false;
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
  EndSubscriptions();
  workers.Close();
  inbox.clear();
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
  // When what is pending is taken as it is: a few milliseconds after the read
  // that left it pending. A terminal writes a whole sequence at once, so an
  // Esc with nothing behind it by then was the Esc key.
  Clock::time_point flush_at{};
  while (true) {
    std::optional<std::chrono::milliseconds> timeout;
    if (decoder.HasPending()) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(flush_at - Clock::now());
      timeout = std::max(left, std::chrono::milliseconds(0));
    }
    InputReady ready = input->Wait(timeout);
    if (ready.stopped) return;
    if (ready.timed_out) {
      PostEvents(*queue, decoder.Flush());
      continue;
    }
    for (const RelayedSignal& signal : ready.signals) queue->Push(SignalMsg{signal});
    if (!ready.bytes.empty()) {
      PostEvents(*queue, decoder.Feed(ready.bytes));
      flush_at = Clock::now() + (decoder.InPaste() ? opts.paste_timeout : opts.esc_timeout);
    }
    // End of input: what is pending is all there will be.
    if (ready.ended) PostEvents(*queue, decoder.Flush());
  }
}

void Program::Impl::Loop() {
  while (!quitting) {
    if (inbox.empty()) {
      std::optional<Clock::time_point> wake;
      if (!timers.empty()) wake = timers.top().when;
      if (dirty) {
        auto due = answer_input ? Clock::now() : last_frame + opts.frame_interval;
        wake = wake ? std::min(*wake, due) : due;
      }
      queue->TakeAllUntil(wake, inbox);
    }
    // What waits is handled in one go, but a timer or a frame that falls due
    // meanwhile is not kept waiting behind a burst.
    while (!inbox.empty() && !quitting) {
      QueuedMsg item = std::move(inbox.front());
      inbox.pop_front();
      Dispatch(item.msg);
      if (item.flow) item.flow->Handled();
      auto now = Clock::now();
      if (TimerDue(now) || FrameDue(now)) break;
    }
    if (quitting) break;
    FireDueTimers();
    if (dirty && (answer_input || FrameDue(Clock::now()))) Draw();
  }
}

bool Program::Impl::FrameDue(Clock::time_point now) const {
  return dirty && now >= last_frame + opts.frame_interval;
}

bool Program::Impl::TimerDue(Clock::time_point now) const {
  return !timers.empty() && timers.top().when <= now;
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
  answer_input = false;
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
  if (msg.Is<KeyMsg>() || msg.Is<PasteMsg>()) answer_input = true;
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
    case Kind::kRun:
      RunCommand(node->fn);
      return;
    case Kind::kSubscribe:
      StartSubscription(node->fn);
      return;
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

namespace {

// Runs `fn` and queues what it returns; a failure ends the program.
bool Deliver(const Cmd::Fn& fn, MessageQueue& queue, Msg& msg) {
  try {
    msg = fn();
    return true;
  } catch (const std::exception& e) {
    queue.Push(CommandFailedMsg{e.what()});
  } catch (...) {
    queue.Push(CommandFailedMsg{"unknown exception"});
  }
  return false;
}

}  // namespace

void Program::Impl::RunCommand(const Cmd::Fn& fn) {
  // The job holds the queue, not us: it may finish after the program ended.
  workers.Submit([q = queue, fn] {
    Msg msg;
    if (Deliver(fn, *q, msg) && !msg.empty()) q->Push(std::move(msg));
  });
}

void Program::Impl::StartSubscription(const Cmd::Fn& next) {
  auto flow = std::make_shared<SubscriptionFlow>(kSubscriptionWindow);
  std::erase_if(subscriptions, [](const auto& weak) { return weak.expired(); });
  subscriptions.push_back(flow);
  // Its own thread, detached: the source may block until it ends, which must
  // not keep the program from quitting, nor a worker from other commands.
  std::thread([q = queue, flow, next] {
    while (flow->TakeRoom()) {
      Msg msg;
      if (!Deliver(next, *q, msg) || msg.empty()) return;
      q->Push(std::move(msg), flow);
    }
  }).detach();
}

void Program::Impl::EndSubscriptions() {
  for (const auto& weak : subscriptions) {
    if (auto flow = weak.lock()) flow->Close();
  }
  subscriptions.clear();
}

}  // namespace dozurazi::tui
