#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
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

// The turn's one ordered queue: events (at most `event_capacity` pushed and
// not yet handed out) and errors (at most `error_capacity` likewise), then
// the end once closed and drained. One queue keeps every event queued before
// the end ahead of it.
//
// Items move in batches: the reader appends to an incoming list under the
// shared lock, and the consumer takes that whole list at once and hands its
// items out without the shared lock. The capacities count items until they
// are handed out, wherever they wait.
class EventQueue {
 public:
  explicit EventQueue(size_t event_capacity = 100, size_t error_capacity = 1)
      : event_capacity_(event_capacity), error_capacity_(error_capacity) {}
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Waits for room; false when `ctx` ended or the queue closed first.
  bool PushEvent(const core::Context& ctx, Event event);
  // Pushes the items of `batch` (all events) in order, each waiting for room
  // as needed, as many at a time as there is room for; how many were pushed
  // before `ctx` ended or the queue closed. `batch` is left empty, with
  // storage to fill again.
  size_t PushEvents(const core::Context& ctx, std::vector<StreamItem>& batch);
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
  // The same without moving the item: it stays valid, and may be moved
  // from, until the next call that takes an item; null while the queue is
  // open and empty.
  StreamItem* TryNextInPlace();

 private:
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

  template <typename Room>
  bool WaitForRoom(std::unique_lock<std::mutex>& lock, const core::Context& ctx,
                   std::optional<core::Context::Registration>& wake, Room room);
  bool HasEventRoom() const { return events_ < event_capacity_; }
  void AddedLocked();
  void WakeReaders();
  void WakeWriters();
  // Consumer side, under take_mu_.
  void SpinForItems() const;
  void SyncHandedOutLocked();
  bool TakeIncomingLocked();
  void ClearHandedOut();
  StreamItem& HandOut();

  const size_t event_capacity_;
  const size_t error_capacity_;
  // The consumer tells the shared side about events it handed out at least
  // this often, so a waiting reader gets room when the queue is half drained.
  const size_t sync_every_ = std::max<size_t>(1, event_capacity_ / 2);
  std::shared_ptr<Signal> signal_ = std::make_shared<Signal>();
  std::mutex& mu_ = signal_->mu;
  std::condition_variable& readable_ = signal_->readable;
  std::condition_variable& writable_ = signal_->writable;

  // Under mu_. Wake-ups cost system calls, so each side is woken only while
  // it waits, and a waiting writer only once the queue has drained to half.
  std::vector<StreamItem> incoming_;
  size_t events_ = 0;  // pushed and not yet known to be handed out
  size_t errors_ = 0;
  bool closed_ = false;
  size_t waiting_readers_ = 0;
  size_t waiting_writers_ = 0;
  bool readers_woken_ = false;  // a wake-up is on its way; no need for another
  bool writers_woken_ = false;
  // Set under mu_ when incoming_ gains items or the queue closes; a consumer
  // with nothing left spins on it without the lock.
  std::atomic<bool> ready_ = false;

  // The consumer's side: items taken from incoming_, handed out from next_out_ on.
  std::mutex take_mu_;
  std::vector<StreamItem> outgoing_;
  size_t next_out_ = 0;
  size_t handed_events_ = 0;  // handed out since events_ was last told
  StreamItem end_;            // what TryNextInPlace gives once closed and drained
};

}  // namespace dozurazi::client
