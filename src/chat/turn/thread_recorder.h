#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "chat/turn/thread_history.h"
#include "client/event.h"
#include "core/error.h"

namespace dozurazi::chat {

// What a front end calls when a turn names its thread (the `connected`
// event): one record for the local history, or nothing at all when the
// global settings say `history: false`.
class ThreadRecorder {
 public:
  // Records nothing.
  ThreadRecorder() = default;
  ThreadRecorder(ThreadHistory history, std::string endpoint, std::string account)
      : history_(std::make_shared<ThreadHistory>(std::move(history))),
        endpoint_(std::move(endpoint)),
        account_(std::move(account)) {}

  // For this process: the history file of its environment, when the
  // settings allow one.
  static ThreadRecorder ForProcess(std::string endpoint, std::string account);

  bool Enabled() const { return history_ != nullptr; }

  // `question` is the user's first question of this conversation as far as
  // this front end knows; the history keeps the oldest one it has.
  // Nothing recorded is no error.
  core::Result<Appended> Record(const client::ConnectedInfo& info, std::string_view question,
                                std::chrono::system_clock::time_point now) const;

 private:
  std::shared_ptr<const ThreadHistory> history_;
  std::string endpoint_;
  std::string account_;
};

}  // namespace dozurazi::chat
