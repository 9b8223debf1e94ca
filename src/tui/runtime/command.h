#pragma once

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <vector>

#include "tui/runtime/message.h"

namespace dozurazi::tui {

using Clock = std::chrono::steady_clock;

namespace detail {
struct CmdNode;
}

// Work for the runtime to do after an Update: run a function off the update
// thread and deliver the one message it returns, subscribe to a source of
// messages, start a timer, quit, or a batch of these. An empty Cmd is "no
// command". Copies share the same work.
class Cmd {
 public:
  using Fn = std::function<Msg()>;

  Cmd() = default;
  // Any callable returning a message runs as a background command, on the
  // runtime's small pool of workers: one that waits without end (a stream)
  // belongs in a subscription instead.
  template <typename F>
  requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, Msg> &&
      (!std::same_as<std::decay_t<F>, Cmd>)Cmd(F fn)
      : Cmd(FromFn(Fn(std::move(fn)))) {}  // NOLINT: implicit on purpose

  explicit operator bool() const { return node_ != nullptr; }
  const detail::CmdNode* node() const { return node_.get(); }

  static Cmd FromNode(std::shared_ptr<const detail::CmdNode> node) {
    Cmd cmd;
    cmd.node_ = std::move(node);
    return cmd;
  }

 private:
  static Cmd FromFn(Fn fn);
  std::shared_ptr<const detail::CmdNode> node_;
};

using TickFn = std::function<Msg(Clock::time_point)>;

namespace detail {
struct CmdNode {
  enum class Kind { kRun, kSubscribe, kBatch, kTick, kQuit };
  Kind kind = Kind::kRun;
  Cmd::Fn fn;
  std::vector<Cmd> batch;
  Clock::duration delay{};
  TickFn tick;
};
}  // namespace detail

// Several commands at once; empty ones are dropped, a single one is returned
// unchanged, none gives the empty command.
Cmd Batch(std::vector<Cmd> cmds);

// A source of many messages, such as a stream: the runtime calls `next` again
// and again on one thread of the subscription's own and delivers each message
// in order, until `next` returns an empty message or the program ends. It
// does not call `next` again while many of its messages wait for Update, so a
// fast source cannot fill memory faster than the model takes its messages.
Cmd Subscribe(Cmd::Fn next);

// A one-shot timer kept by the update loop: after `delay`, the message that
// `fn` makes from the firing time is delivered. Re-arm it from Update to repeat.
Cmd Tick(Clock::duration delay, TickFn fn);

// Ends the program after the current message.
Cmd Quit();

}  // namespace dozurazi::tui
