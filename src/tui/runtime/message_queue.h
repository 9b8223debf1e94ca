#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "tui/runtime/command.h"

namespace dozurazi::tui {

// The update loop's inbox: unbounded, many writers (input thread, commands,
// Send), one reader that waits until a message comes or its next deadline.
// Writers hold it by shared_ptr, so a command that finishes after the program
// ended pushes into a closed queue instead of freed memory.
class MessageQueue {
 public:
  void Push(Msg msg) {
    {
      std::lock_guard lock(mu_);
      if (closed_) return;
      items_.push_back(std::move(msg));
    }
    ready_.notify_one();
  }

  // The next message; nothing when `deadline` passed first or the queue closed.
  std::optional<Msg> PopUntil(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mu_);
    auto ready = [&] { return closed_ || !items_.empty(); };
    if (deadline) {
      ready_.wait_until(lock, *deadline, ready);
    } else {
      ready_.wait(lock, ready);
    }
    if (items_.empty()) return std::nullopt;
    Msg msg = std::move(items_.front());
    items_.pop_front();
    return msg;
  }

  void Close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
      items_.clear();
    }
    ready_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<Msg> items_;
  bool closed_ = false;
};

}  // namespace dozurazi::tui
