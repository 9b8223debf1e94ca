#include "client/event_queue.h"

#include <chrono>

namespace dozurazi::client {
namespace {

// How long a consumer that found nothing spins before it sleeps: a burst of
// events usually continues within microseconds, while sleeping costs two
// system calls and a context switch on each side.
constexpr auto kSpin = std::chrono::microseconds(20);

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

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

void EventQueue::AddedLocked() {
  ready_.store(true, std::memory_order_release);
  WakeReaders();
}

// The caller declares `wake` before taking the lock: the registration's
// destructor waits for a running callback, which takes the lock itself.
template <typename Room>
bool EventQueue::WaitForRoom(std::unique_lock<std::mutex>& lock, const core::Context& ctx,
                             std::optional<core::Context::Registration>& wake, Room room) {
  if (closed_) return false;
  if (room()) return true;
  // Only a full queue pays for a context callback.
  if (!wake) {
    lock.unlock();
    wake = ctx.OnDone([signal = signal_] { signal->WakeAll(); });
    lock.lock();
  }
  ++waiting_writers_;
  writable_.wait(lock, [&] { return closed_ || room() || ctx.Done(); });
  --waiting_writers_;
  writers_woken_ = false;
  return !closed_ && room();
}

bool EventQueue::PushEvent(const core::Context& ctx, Event event) {
  std::optional<core::Context::Registration> wake;
  std::unique_lock lock(mu_);
  if (!WaitForRoom(lock, ctx, wake, [this] { return HasEventRoom(); })) return false;
  incoming_.push_back(StreamItem{StreamItem::Kind::kEvent, std::move(event), {}});
  ++events_;
  AddedLocked();
  return true;
}

size_t EventQueue::PushEvents(const core::Context& ctx, std::vector<StreamItem>& batch) {
  const size_t total = batch.size();
  size_t pushed = 0;
  std::optional<core::Context::Registration> wake;
  std::unique_lock lock(mu_);
  while (pushed < total) {
    if (!WaitForRoom(lock, ctx, wake, [this] { return HasEventRoom(); })) break;
    size_t room = event_capacity_ - events_;
    size_t n = std::min(room, total - pushed);
    if (n == total && incoming_.empty()) {
      incoming_.swap(batch);  // the usual case: the whole batch, without moving its items
    } else {
      for (size_t i = 0; i < n; ++i) incoming_.push_back(std::move(batch[pushed + i]));
    }
    pushed += n;
    events_ += n;
    AddedLocked();
  }
  lock.unlock();
  batch.clear();
  return pushed;
}

bool EventQueue::OfferError(core::Error error) {
  std::lock_guard lock(mu_);
  if (closed_ || errors_ >= error_capacity_) return false;
  incoming_.push_back(StreamItem{StreamItem::Kind::kError, {}, std::move(error)});
  ++errors_;
  AddedLocked();
  return true;
}

bool EventQueue::PushError(const core::Context& ctx, core::Error error) {
  std::optional<core::Context::Registration> wake;
  std::unique_lock lock(mu_);
  if (!WaitForRoom(lock, ctx, wake, [this] { return errors_ < error_capacity_; })) return false;
  incoming_.push_back(StreamItem{StreamItem::Kind::kError, {}, std::move(error)});
  ++errors_;
  AddedLocked();
  return true;
}

void EventQueue::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  ready_.store(true, std::memory_order_release);
  readable_.notify_all();
  writable_.notify_all();
}

void EventQueue::SpinForItems() const {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned i = 1; !ready_.load(std::memory_order_acquire); ++i) {
    CpuRelax();
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
  }
}

void EventQueue::SyncHandedOutLocked() {
  if (handed_events_ == 0) return;
  events_ -= handed_events_;
  handed_events_ = 0;
  if (events_ <= event_capacity_ / 2) WakeWriters();
}

void EventQueue::ClearHandedOut() {
  // Outside the shared lock: the reader need not wait for this.
  outgoing_.clear();
  next_out_ = 0;
}

bool EventQueue::TakeIncomingLocked() {
  SyncHandedOutLocked();
  if (incoming_.empty()) return false;
  // outgoing_ is empty here; its storage becomes the next incoming list.
  outgoing_.swap(incoming_);
  next_out_ = 0;
  if (!closed_) ready_.store(false, std::memory_order_relaxed);
  return true;
}

StreamItem& EventQueue::HandOut() {
  // The caller moves the item out; the emptied slots are cleared before the
  // next take, so an item is moved once on its way to the consumer.
  StreamItem& item = outgoing_[next_out_++];
  if (item.kind == StreamItem::Kind::kEvent) {
    if (++handed_events_ >= sync_every_) {
      std::lock_guard lock(mu_);
      SyncHandedOutLocked();
    }
  } else {
    // A writer waits for event room or for error room; errors are rare, so
    // any error handed out wakes it at once.
    std::lock_guard lock(mu_);
    SyncHandedOutLocked();
    --errors_;
    WakeWriters();
  }
  return item;
}

StreamItem EventQueue::Next(const core::Context& ctx) {
  std::lock_guard take(take_mu_);
  if (next_out_ == outgoing_.size()) {
    ClearHandedOut();
    std::optional<core::Context::Registration> wake;
    std::unique_lock lock(mu_);
    if (!TakeIncomingLocked()) {
      if (!closed_) {
        lock.unlock();
        SpinForItems();
        wake = ctx.OnDone([signal = signal_] { signal->WakeAll(); });
        lock.lock();
        ++waiting_readers_;
        readable_.wait(lock, [&] { return closed_ || !incoming_.empty() || ctx.Done(); });
        --waiting_readers_;
        readers_woken_ = false;
      }
      if (!TakeIncomingLocked()) {
        if (closed_) return StreamItem{};
        lock.unlock();
        return StreamItem{StreamItem::Kind::kError, {}, ctx.Err()};
      }
    }
  }
  return std::move(HandOut());
}

std::optional<StreamItem> EventQueue::TryNext() {
  StreamItem* item = TryNextInPlace();
  if (item == nullptr) return std::nullopt;
  return std::optional<StreamItem>(std::in_place, std::move(*item));
}

StreamItem* EventQueue::TryNextInPlace() {
  std::lock_guard take(take_mu_);
  if (next_out_ == outgoing_.size()) {
    ClearHandedOut();
    if (!ready_.load(std::memory_order_acquire) && handed_events_ == 0) return nullptr;
    std::lock_guard lock(mu_);
    if (!TakeIncomingLocked()) {
      if (!closed_) return nullptr;
      end_ = StreamItem{};
      return &end_;
    }
  }
  return &HandOut();
}

}  // namespace dozurazi::client
