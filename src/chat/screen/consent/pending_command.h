#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "chat/turn/command_record_file.h"
#include "chat/turn/consent.h"
#include "client/event.h"
#include "config/local_commands_setting.h"

namespace dozurazi::chat {

// A command the service asked for that waits for the user's answer in the
// confirmation row; the turn's stream is not read meanwhile.
struct PendingCommand {
  client::LocalToolData tool{};
  CommandProposal proposal{};
  // `e` was pressed: the row shows why the policy allowed it.
  bool explained = false;
};

// This session's commands as the record keeps them, for `/commands`, and
// the record file they go to. Added to from background commands.
class CommandLog {
 public:
  CommandLog() = default;
  explicit CommandLog(CommandRecorder recorder) : recorder_(std::move(recorder)) {}

  // Keeps the record for this session and appends it to the file; a file
  // that cannot be written costs the user only the file's copy.
  void Add(CommandRecord record);
  std::vector<CommandRecord> Records() const;

 private:
  CommandRecorder recorder_;
  mutable std::mutex mutex_;
  std::vector<CommandRecord> records_;
};

// What the chat decides about local commands for the whole session.
struct CommandConsent {
  config::LocalCommandMode mode = config::LocalCommandMode::kAuto;
  // The texts answered with `a`.
  SessionAllowList allowed{};
  std::shared_ptr<CommandLog> log = std::make_shared<CommandLog>();
};

}  // namespace dozurazi::chat
