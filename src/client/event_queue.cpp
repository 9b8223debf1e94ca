#include "client/event_queue.h"

namespace dozurazi::client {

template <typename Room>
bool EventQueue::PushLocked(std::unique_lock<std::mutex>& lock, const core::Context& ctx,
                            Room room) {
  if (closed_) return false;
  if (room()) return true;
  // Only a full queue pays for a context callback.
  lock.unlock();
  auto wake = ctx.OnDone([signal = signal_] { signal->WakeAll(); });
  lock.lock();
  changed_.wait(lock, [&] { return closed_ || room() || ctx.Done(); });
  return !closed_ && room();
}

bool EventQueue::PushEvent(const core::Context& ctx, Event event) {
  std::unique_lock lock(mu_);
  if (!PushLocked(lock, ctx, [this] { return events_ < event_capacity_; })) return false;
  items_.push_back(StreamItem{StreamItem::Kind::kEvent, std::move(event), {}});
  ++events_;
  changed_.notify_all();
  return true;
}

bool EventQueue::OfferError(core::Error error) {
  std::lock_guard lock(mu_);
  if (closed_ || errors_ >= error_capacity_) return false;
  items_.push_back(StreamItem{StreamItem::Kind::kError, {}, std::move(error)});
  ++errors_;
  changed_.notify_all();
  return true;
}

bool EventQueue::PushError(const core::Context& ctx, core::Error error) {
  std::unique_lock lock(mu_);
  if (!PushLocked(lock, ctx, [this] { return errors_ < error_capacity_; })) return false;
  items_.push_back(StreamItem{StreamItem::Kind::kError, {}, std::move(error)});
  ++errors_;
  changed_.notify_all();
  return true;
}

void EventQueue::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  changed_.notify_all();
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
  changed_.notify_all();
  return item;
}

StreamItem EventQueue::Next(const core::Context& ctx) {
  std::unique_lock lock(mu_);
  if (items_.empty() && !closed_) {
    lock.unlock();
    auto wake = ctx.OnDone([signal = signal_] { signal->WakeAll(); });
    lock.lock();
    changed_.wait(lock, [&] { return closed_ || !items_.empty() || ctx.Done(); });
    if (items_.empty() && !closed_) return StreamItem{StreamItem::Kind::kError, {}, ctx.Err()};
  }
  return TakeLocked();
}

std::optional<StreamItem> EventQueue::TryNext() {
  std::lock_guard lock(mu_);
  if (items_.empty() && !closed_) return std::nullopt;
  return TakeLocked();
}

}  // namespace dozurazi::client
