#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
  // Pushes `events` in order, each waiting for room as needed, under as few
  // locks and wake-ups as possible; how many were pushed before `ctx` ended
  // or the queue closed.
  size_t PushEvents(const core::Context& ctx, std::vector<Event>& events);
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
    std::condition_variable readable;  // consumers wait here
    std::condition_variable writable;  // the reader waits here
    void WakeAll() {
      std::lock_guard lock(mu);
      readable.notify_all();
      writable.notify_all();
    }
  };

  const size_t event_capacity_;
  const size_t error_capacity_;
  std::shared_ptr<Signal> signal_ = std::make_shared<Signal>();
  std::mutex& mu_ = signal_->mu;
  std::condition_variable& readable_ = signal_->readable;
  std::condition_variable& writable_ = signal_->writable;
  // Wake-ups cost system calls, so each side is woken only while it waits,
  // and a waiting writer only once the queue has drained to half.
  size_t waiting_readers_ = 0;
  size_t waiting_writers_ = 0;
  bool readers_woken_ = false;  // a wake-up is on its way; no need for another
  bool writers_woken_ = false;
  void WakeReaders();
  void WakeWriters();
  std::deque<StreamItem> items_;
  size_t events_ = 0;
  size_t errors_ = 0;
  bool closed_ = false;
};

}  // namespace dozurazi::client
