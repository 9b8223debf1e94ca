#pragma once

// Whether a command the service asks for may run: the step after the
// policy's verdict and before the run, shared by both front ends. The mode
// (`local_commands`) may turn every command off or ask the user for each one
// the policy allows; a command the policy refuses is never offered.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/event.h"
#include "config/local_commands_setting.h"
#include "executor/executor.h"

namespace dozurazi::chat {

inline constexpr std::string_view kUserDeclined = "The user declined to run this command.";
inline constexpr std::string_view kNoTerminalToAsk =
    "Local commands need confirmation and no terminal is attached.";
inline constexpr std::string_view kTurnedOff = "Local commands are turned off on this machine.";

// Who settled whether the command runs.
enum class Decider { kPolicy, kUser, kMode };
std::string_view DeciderName(Decider decider);

// A command the service asked for, judged: what the user is shown before it
// runs and what the record keeps.
struct CommandProposal {
  std::string command;             // as the service sent it
  std::string tool_type;           // as shown: "bash" when the service named none
  std::string route;               // "direct" or "bash"
  std::vector<std::string> words;  // the judged words, which are what runs
  bool allowed = false;            // by the policy
  std::string reason;              // the policy's refusal; empty when allowed
  std::string working_folder;
  std::string sandbox;
};

CommandProposal ProposeLocalCommand(const client::LocalToolData& tool);

// The answer to `e`: why the policy let the command through, and what runs.
std::string ExplainAllowed(const CommandProposal& proposal);

// The exact texts the user allowed with `a` for the rest of a session.
using SessionAllowList = std::set<std::string>;

// What happens next with a proposed command.
struct ConsentStep {
  enum class Kind {
    kRun,     // run it (the executor still refuses what the policy refused)
    kAsk,     // ask the user first
    kRefuse,  // post `refusal` without running anything
  };
  Kind kind = Kind::kRun;
  Decider decided_by = Decider::kPolicy;
  executor::CommandResult refusal{};
};

ConsentStep DecideLocalCommand(config::LocalCommandMode mode, const CommandProposal& proposal,
                               const SessionAllowList& allowed);

// A command refused before it ran, as the result the service gets.
executor::CommandResult RefusedResult(std::string_view reason);

// The user's answer to the question.
enum class UserAnswer { kRun, kDecline, kAllowForSession };

// The step an answer leads to; kAllowForSession adds the text to `allowed`.
ConsentStep AnswerLocalCommand(UserAnswer answer, const CommandProposal& proposal,
                               SessionAllowList& allowed);

}  // namespace dozurazi::chat
