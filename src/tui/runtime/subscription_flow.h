#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace dozurazi::tui {

// How far one subscription may run ahead of the update loop: its thread takes
// room for a message before queueing it and waits while `window` of its
// messages are not yet handled; the loop gives the room back as it handles
// them. The waiting thread is woken when half the window is free, not for
// every message.
class SubscriptionFlow {
 public:
  explicit SubscriptionFlow(size_t window) : window_(window > 1 ? window : 2) {}

  // The subscription's thread: room for one more message, false once closed.
  bool TakeRoom() {
    std::unique_lock lock(mu_);
    if (in_flight_ >= window_ && !closed_) {
      waiting_ = true;
      room_.wait(lock, [&] { return closed_ || in_flight_ <= window_ / 2; });
      waiting_ = false;
    }
    if (closed_) return false;
    ++in_flight_;
    return true;
  }

  // The update loop, once it handled one of the messages.
  void Handled() {
    bool wake = false;
    {
      std::lock_guard lock(mu_);
      if (in_flight_ > 0) --in_flight_;
      wake = waiting_ && in_flight_ <= window_ / 2;
    }
    if (wake) room_.notify_one();
  }

  // The program ended: the source is not asked for more.
  void Close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    room_.notify_all();
  }

  bool closed() {
    std::lock_guard lock(mu_);
    return closed_;
  }

 private:
  std::mutex mu_;
  std::condition_variable room_;
  const size_t window_;
  size_t in_flight_ = 0;
  bool waiting_ = false;
  bool closed_ = false;
};

}  // namespace dozurazi::tui
