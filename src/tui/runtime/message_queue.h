#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "tui/runtime/command.h"
#include "tui/runtime/subscription_flow.h"

namespace dozurazi::tui {

// One message waiting for Update, with the subscription that sent it, if any,
// to be given its room back once the message is handled.
struct QueuedMsg {
  Msg msg;
  std::shared_ptr<SubscriptionFlow> flow;
};

// The update loop's inbox: many writers (input thread, commands,
// subscriptions, Send), one reader that waits until a message comes or its
// next deadline and then takes everything waiting at once. Writers hold it by
// shared_ptr, so a command that finishes after the program ended pushes into
// a closed queue instead of freed memory.
class MessageQueue {
 public:
  void Push(Msg msg, std::shared_ptr<SubscriptionFlow> flow = nullptr) {
    {
      std::lock_guard lock(mu_);
      if (closed_) return;
      items_.push_back(QueuedMsg{std::move(msg), std::move(flow)});
      // Only the first message wakes the reader: it takes the rest with it.
      if (items_.size() > 1) return;
    }
    ready_.notify_one();
  }

  // Moves every waiting message to the end of `out`; waits for one until
  // `deadline` (none: without limit) when nothing waits. False when the
  // deadline passed first or the queue closed.
  bool TakeAllUntil(std::optional<Clock::time_point> deadline, std::deque<QueuedMsg>& out) {
    std::unique_lock lock(mu_);
    auto ready = [&] { return closed_ || !items_.empty(); };
    if (deadline) {
      ready_.wait_until(lock, *deadline, ready);
    } else {
      ready_.wait(lock, ready);
    }
    if (items_.empty()) return false;
    if (out.empty()) {
      out.swap(items_);
    } else {
      for (auto& item : items_) out.push_back(std::move(item));
      items_.clear();
    }
    return true;
  }

  void Close() {
    std::deque<QueuedMsg> dropped;
    {
      std::lock_guard lock(mu_);
      closed_ = true;
      dropped.swap(items_);
    }
    ready_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<QueuedMsg> items_;
  bool closed_ = false;
};

}  // namespace dozurazi::tui
