#include "chat/screen/consent/pending_command.h"

namespace dozurazi::chat {

void CommandLog::Add(CommandRecord record) {
  (void)recorder_.Record(record);
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(record));
}

std::vector<CommandRecord> CommandLog::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace dozurazi::chat
