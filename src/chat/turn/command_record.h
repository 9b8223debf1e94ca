#pragma once

// One line of the local record of commands (`commands.jsonl`): every command
// the service asked this machine to run, whether it ran or not, who decided,
// and what came of it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/turn/consent.h"
#include "executor/executor.h"

namespace dozurazi::chat {

struct CommandRecord {
  std::string time{};                    // UTC, as FormatRecordTime writes it
  std::string thread_id{};               // empty before the service named the thread
  std::string tool_type{};               // as shown
  std::string route{};                   // "direct" or "bash"
  std::string command{};                 // as the service sent it
  std::vector<std::string> words{};      // as judged
  std::string verdict{};                 // "allowed" or "refused": whether it was let run
  std::string reason{};                  // why not; empty when allowed
  std::string decided_by{};              // "policy", "user" or "mode"
  std::string outcome{};                 // "ran", "refused", "timed_out", "could_not_run"
  std::optional<int64_t> exit_status{};  // only for a command that ran
  int64_t duration_ms = 0;
  uint64_t bytes_shown = 0;   // of its output, shown to the user here
  uint64_t bytes_posted = 0;  // sent back to the service
  std::string sandbox{};
  // The command and its words were cut to keep the line whole.
  bool truncated = false;
};

std::string_view OutcomeName(executor::CommandOutcome outcome);

// The record of one round trip, from its proposal, who decided, the result
// and how long the run took.
CommandRecord MakeCommandRecord(const CommandProposal& proposal, Decider decided_by,
                                const executor::CommandResult& result,
                                std::chrono::steady_clock::duration took, uint64_t bytes_shown,
                                std::string thread_id, std::chrono::system_clock::time_point now);

// One JSON line ending in a line feed, at most kMaxCommandRecordBytes: a long
// command and its words are cut (and `truncated` set) rather than the record
// lost, so an append stays one write under PIPE_BUF.
inline constexpr size_t kMaxCommandRecordBytes = 4000;
std::string EncodeCommandRecord(const CommandRecord& record);

// The record for a listing, raw text (each front end makes it safe for
// where it shows it): what happened and who decided on the first line,
// "$ " and the command on the second, a refusal's reason on a third.
std::string DescribeCommandRecord(const CommandRecord& record);

// nullopt for a line that is not a record of ours.
std::optional<CommandRecord> DecodeCommandRecord(std::string_view line);

}  // namespace dozurazi::chat
