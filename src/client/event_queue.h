#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "client/event.h"
#include "core/context.h"
#include "core/error.h"

namespace dozurazi::client {

// One item of a chat stream, in stream order.
struct StreamItem {
  enum class Kind { kEvent, kError, kEnd };
  Kind kind = Kind::kEnd;
  Event event;        // for kEvent
  core::Error error;  // for kError
};

// The turn's one ordered queue: events (at most `event_capacity` waiting)
// and errors (at most `error_capacity` waiting), then the end once closed and
// drained. One queue keeps every event queued before the end ahead of it.
class EventQueue {
 public:
  explicit EventQueue(size_t event_capacity = 100, size_t error_capacity = 1)
      : event_capacity_(event_capacity), error_capacity_(error_capacity) {}
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Waits for room; false when `ctx` ended or the queue closed first.
  bool PushEvent(const core::Context& ctx, Event event);
  // Without waiting; false (the error is dropped) when errors are full.
  bool OfferError(core::Error error);
  // Waits for room; false when `ctx` ended or the queue closed first.
  bool PushError(const core::Context& ctx, core::Error error);
  void Close();

  // The next item; kEnd once closed and drained. When `ctx` ends first, an
  // error item with the context's error.
  StreamItem Next(const core::Context& ctx);
  // The next item, or nothing while the queue is open and empty.
  std::optional<StreamItem> TryNext();

 private:
  StreamItem TakeLocked();
  template <typename Room>
  bool PushLocked(std::unique_lock<std::mutex>& lock, const core::Context& ctx, Room room);
  // The lock and signal live apart from the queue: a context callback may
  // still be running on another thread after the wait it served returned.
  struct Signal {
    std::mutex mu;
    std::condition_variable changed;
    void WakeAll() {
      std::lock_guard lock(mu);
      changed.notify_all();
    }
  };

  const size_t event_capacity_;
  const size_t error_capacity_;
  std::shared_ptr<Signal> signal_ = std::make_shared<Signal>();
  std::mutex& mu_ = signal_->mu;
  std::condition_variable& changed_ = signal_->changed;
  std::deque<StreamItem> items_;
  size_t events_ = 0;
  size_t errors_ = 0;
  bool closed_ = false;
};

}  // namespace dozurazi::client
