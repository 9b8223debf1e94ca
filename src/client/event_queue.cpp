#include "client/event_queue.h"

#include <thread>

namespace dozurazi::client {
namespace {
constexpr int kSpins = 50;
}  // namespace

void EventQueue::WakeReaders() {
  if (waiting_readers_ > 0 && !readers_woken_) {
    readers_woken_ = true;
    readable_.notify_all();
  }
}

void EventQueue::WakeWriters() {
  if (waiting_writers_ > 0 && !writers_woken_) {
    writers_woken_ = true;
    writable_.notify_all();
  }
}

template <typename Room>
bool EventQueue::PushLocked(std::unique_lock<std::mutex>& lock, const core::Context& ctx,
                            Room room) {
  // Only a full queue pays for a context callback.
  while (!closed_ && !room() && !ctx.Done()) {
    lock.unlock();
    {
      auto wake = ctx.OnDone([signal = signal_] { signal->WakeAll(); });
      lock.lock();
      ++waiting_writers_;
      writable_.wait(lock, [&] { return closed_ || room() || ctx.Done(); });
      --waiting_writers_;
      writers_woken_ = false;
      // Releasing a registration waits for its running callback, which takes
      // this lock: release it unlocked.
      lock.unlock();
    }
    lock.lock();
  }
  return !closed_ && room();
}

bool EventQueue::PushEvent(const core::Context& ctx, Event event) {
  std::unique_lock lock(mu_);
  if (!PushLocked(lock, ctx, [this] { return events_ < event_capacity_; })) return false;
  items_.push_back(StreamItem{StreamItem::Kind::kEvent, std::move(event), {}});
  ++events_;
  WakeReaders();
  return true;
}

size_t EventQueue::PushEvents(const core::Context& ctx, std::vector<Event>& events) {
  std::unique_lock lock(mu_);
  size_t pushed = 0;
  std::optional<core::Context::Registration> wake;
  while (pushed < events.size() && !closed_) {
    if (events_ < event_capacity_) {
      items_.push_back(StreamItem{StreamItem::Kind::kEvent, std::move(events[pushed++]), {}});
      ++events_;
      continue;
    }
    WakeReaders();
    if (!wake) {
      lock.unlock();
      wake = ctx.OnDone([signal = signal_] { signal->WakeAll(); });
      lock.lock();
    }
    ++waiting_writers_;
    writable_.wait(lock, [&] { return closed_ || events_ < event_capacity_ || ctx.Done(); });
    --waiting_writers_;
    writers_woken_ = false;
    if (!closed_ && events_ >= event_capacity_) break;  // the context ended
  }
  if (pushed > 0) WakeReaders();
  // Releasing a registration waits for its running callback, which takes
  // this lock: release it unlocked.
  lock.unlock();
  wake.reset();
  return pushed;
}

bool EventQueue::OfferError(core::Error error) {
  std::lock_guard lock(mu_);
  if (closed_ || errors_ >= error_capacity_) return false;
  items_.push_back(StreamItem{StreamItem::Kind::kError, {}, std::move(error)});
  ++errors_;
  WakeReaders();
  return true;
}

bool EventQueue::PushError(const core::Context& ctx, core::Error error) {
  std::unique_lock lock(mu_);
  if (!PushLocked(lock, ctx, [this] { return errors_ < error_capacity_; })) return false;
  items_.push_back(StreamItem{StreamItem::Kind::kError, {}, std::move(error)});
  ++errors_;
  WakeReaders();
  return true;
}

void EventQueue::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  readable_.notify_all();
  writable_.notify_all();
}

StreamItem EventQueue::TakeLocked() {
  if (items_.empty()) return StreamItem{};
  StreamItem item = std::move(items_.front());
  items_.pop_front();
  if (item.kind == StreamItem::Kind::kEvent) {
    --events_;
  } else {
    --errors_;
  }
  // A writer waits for event room or for error room; errors are rare, so any
  // error taken wakes it at once.
  if (item.kind == StreamItem::Kind::kError || events_ <= event_capacity_ / 2) WakeWriters();
  return item;
}

StreamItem EventQueue::Next(const core::Context& ctx) {
  std::unique_lock lock(mu_);
  // A short spin first: a burst of events usually continues within
  // microseconds, and sleeping costs two system calls and a context switch.
  for (int spin = 0; spin < kSpins && items_.empty() && !closed_; ++spin) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
  while (items_.empty() && !closed_) {
    if (ctx.Done()) return StreamItem{StreamItem::Kind::kError, {}, ctx.Err()};
    lock.unlock();
    {
      auto wake = ctx.OnDone([signal = signal_] { signal->WakeAll(); });
      lock.lock();
      ++waiting_readers_;
      readable_.wait(lock, [&] { return closed_ || !items_.empty() || ctx.Done(); });
      --waiting_readers_;
      readers_woken_ = false;
      // Releasing a registration waits for its running callback, which takes
      // this lock: release it unlocked.
      lock.unlock();
    }
    lock.lock();
  }
  return TakeLocked();
}

std::optional<StreamItem> EventQueue::TryNext() {
  std::lock_guard lock(mu_);
  if (items_.empty() && !closed_) return std::nullopt;
  return TakeLocked();
}

}  // namespace dozurazi::client
