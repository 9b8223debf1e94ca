#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/error.h"

namespace dozurazi::core {

namespace detail {
struct ContextState;
}

using Clock = std::chrono::steady_clock;

class CancelFunc;
class Context;
std::pair<Context, CancelFunc> WithCancel(const Context& parent);
std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline);

// A deadline and a cancellation signal, passed down from caller to callee.
// Contexts form a tree: ending a parent ends every child. A context ends when
// it is cancelled ("context canceled") or when its deadline passes ("context
// deadline exceeded"). Copies share the same state; a Context is cheap to copy
// and safe to use from any thread.
class Context {
 public:
  static Context Background();

  bool Done() const;
  // The reason the context ended; an empty error while it is still running.
  Error Err() const;
  std::optional<Clock::time_point> Deadline() const;

  // Blocks until the context ends or `timeout` passes; true when it ended.
  bool WaitFor(Clock::duration timeout) const;

  // Runs `fn` once when the context ends (at once, on this thread, if it
  // already has). The returned handle unregisters `fn` when destroyed, so a
  // callback never outlives what it captured: if `fn` is running on another
  // thread, the destructor waits for it. So never destroy the handle while
  // holding a lock that `fn` takes.
  class Registration {
   public:
    Registration() = default;
    Registration(std::weak_ptr<detail::ContextState> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    void Release();
    std::weak_ptr<detail::ContextState> state_;
    uint64_t id_ = 0;
  };
  [[nodiscard]] Registration OnDone(std::function<void()> fn) const;

  explicit Context(std::shared_ptr<detail::ContextState> state) : state_(std::move(state)) {}

 private:
  friend std::pair<Context, CancelFunc> WithDeadline(const Context&, Clock::time_point);
  friend std::pair<Context, CancelFunc> WithCancel(const Context&);
  std::shared_ptr<detail::ContextState> state_;
};

// Ends the context it came with. Calling it more than once is harmless; it is
// called automatically when the last copy is destroyed, so every deadline and
// cancellation is released on every way out.
class CancelFunc {
 public:
  CancelFunc() = default;
  explicit CancelFunc(std::shared_ptr<detail::ContextState> state);
  CancelFunc(CancelFunc&&) noexcept = default;
  CancelFunc& operator=(CancelFunc&&) noexcept;
  CancelFunc(const CancelFunc&) = delete;
  CancelFunc& operator=(const CancelFunc&) = delete;
  ~CancelFunc();

  void operator()() const;

 private:
  std::shared_ptr<detail::ContextState> state_;
};

std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout);

}  // namespace dozurazi::core
