#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

#include "core/context.h"

namespace dozurazi::chat {

// The local commands the chat has running. Each runs under the one context
// held here, so that leaving the chat can end them all: a command the user
// walks away from must not outlive the program, re-parented and still
// reading the machine, up to its time limit.
class LocalCommands {
 public:
  LocalCommands();

  // Held for as long as one command runs.
  class Running {
   public:
    explicit Running(LocalCommands& owner);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    LocalCommands& owner_;
  };

  // The context the commands run under; it ends at Cancel.
  const core::Context& context() const { return ctx_; }
  // Ends every running command (its process group is killed) and every one
  // started later. Returns at once.
  void Cancel();
  // Cancel, then waits until no command is left running.
  void CancelAndWait();
  size_t running() const;

 private:
  explicit LocalCommands(std::pair<core::Context, core::CancelFunc> scope);

  core::Context ctx_;
  core::CancelFunc cancel_;
  mutable std::mutex mu_;
  std::condition_variable idle_;
  size_t running_ = 0;
};

}  // namespace dozurazi::chat
