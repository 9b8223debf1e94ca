#include "chat/screen/model/local_commands.h"

namespace dozurazi::chat {

LocalCommands::LocalCommands() : LocalCommands(core::WithCancel(core::Context::Background())) {}

LocalCommands::LocalCommands(std::pair<core::Context, core::CancelFunc> scope)
    : ctx_(std::move(scope.first)), cancel_(std::move(scope.second)) {}

LocalCommands::Running::Running(LocalCommands& owner) : owner_(owner) {
  std::lock_guard lock(owner_.mu_);
  ++owner_.running_;
}

LocalCommands::Running::~Running() {
  std::lock_guard lock(owner_.mu_);
  if (--owner_.running_ == 0) owner_.idle_.notify_all();
}

void LocalCommands::Cancel() {
  cancel_();
}

void LocalCommands::CancelAndWait() {
  Cancel();
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

size_t LocalCommands::running() const {
  std::lock_guard lock(mu_);
  return running_;
}

}  // namespace dozurazi::chat
