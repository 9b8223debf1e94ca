#pragma once

// The local record of commands: `commands.jsonl` beside the thread history,
// kept by the same rules (owner-only, one whole line per O_APPEND write,
// trimmed under a lock past a size, lines that are not records skipped),
// and off with `history: false`.

#include <optional>
#include <string>
#include <vector>

#include "chat/turn/command_record.h"
#include "core/environment.h"
#include "core/error.h"

namespace dozurazi::chat {

// Past this size an append trims the file to its newest records within
// kCommandRecordKeptBytes.
inline constexpr size_t kCommandRecordTrimBytes = size_t{1} << 20;
inline constexpr size_t kCommandRecordKeptBytes = kCommandRecordTrimBytes / 2;

// commands.jsonl in the folder of the thread history (thread_history.h).
core::Result<std::string> CommandRecordPath(const core::EnvMap& env);

class CommandRecordFile {
 public:
  explicit CommandRecordFile(std::string path) : path_(std::move(path)) {}

  core::Status Append(const CommandRecord& record) const;
  // The records, oldest first; a missing file is an empty record.
  core::Result<std::vector<CommandRecord>> Load() const;

  const std::string& Path() const { return path_; }

 private:
  core::Status Trim() const;

  std::string path_;
};

// What a front end calls after each round trip: one line, or nothing at all
// when the global settings say `history: false`.
class CommandRecorder {
 public:
  CommandRecorder() = default;
  explicit CommandRecorder(CommandRecordFile history) : history_(std::move(history)) {}

  // For this process: the file of its environment, when the settings allow one.
  static CommandRecorder ForProcess();

  bool Enabled() const { return history_.has_value(); }
  core::Status Record(const CommandRecord& record) const;

 private:
  std::optional<CommandRecordFile> history_;
};

}  // namespace dozurazi::chat
