#include "chat/turn/consent.h"

#include <filesystem>
#include <system_error>

#include "chat/turn/local_command.h"
#include "chat/turn/sandbox_level.h"
#include "policy/policy.h"

namespace dozurazi::chat {
namespace {

std::string WorkingFolder() {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return "(unknown)";
  // As UTF-8 on every platform: a Windows code page cannot hold every name.
  std::u8string text = here.u8string();
  return std::string(text.begin(), text.end());
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += ' ';
    // Quoted where a reader could not tell the words apart otherwise.
    bool plain = !word.empty() && word.find_first_of(" \t\n'\"\\") == std::string::npos;
    out += plain ? word : "'" + word + "'";
  }
  return out;
}

ConsentStep Refuse(Decider by, std::string_view reason) {
  return {ConsentStep::Kind::kRefuse, by, RefusedResult(reason)};
}

}  // namespace

std::string_view DeciderName(Decider decider) {
  switch (decider) {
    case Decider::kPolicy:
      return "policy";
    case Decider::kUser:
      return "user";
    case Decider::kMode:
      return "mode";
  }
  return "policy";
}

CommandProposal ProposeLocalCommand(const client::LocalToolData& tool) {
  CommandProposal proposal;
  proposal.command = tool.Command;
  proposal.tool_type = ShownToolType(tool);
  const bool direct = executor::IsDirectToolType(tool.ToolType);
  proposal.route = direct ? "direct" : "bash";
  policy::Judgement judgement = policy::Judge(tool.Command);
  proposal.words = std::move(judgement.words);
  proposal.allowed = judgement.verdict.safe;
  proposal.reason = judgement.verdict.reason;
  // The direct route runs only words that start with its own program; the
  // executor refuses the rest, so they are never offered either.
  if (proposal.allowed && direct &&
      (proposal.words.empty() || proposal.words.front() != tool.ToolType)) {
    proposal.allowed = false;
    proposal.reason =
        "Command blocked: a " + tool.ToolType + " command must start with '" + tool.ToolType + "'.";
  }
  proposal.working_folder = WorkingFolder();
  proposal.sandbox = SandboxLevel();
  return proposal;
}

std::string ExplainAllowed(const CommandProposal& proposal) {
  std::string program = proposal.words.empty() ? proposal.tool_type : proposal.words.front();
  std::string how = proposal.route == "direct" ? "directly, without a shell"
                                               : "through bash, which does not read it again";
  return "Allowed: one read command of " + program +
         ", and every word passed its rules and the checks for devices, /proc and credential "
         "stores. It runs " +
         how + " as: " + JoinWords(proposal.words);
}

executor::CommandResult RefusedResult(std::string_view reason) {
  executor::CommandResult result;
  result.ExitCode = 1;
  result.Error = std::string(reason);
  result.Outcome = executor::CommandOutcome::kRefused;
  return result;
}

ConsentStep DecideLocalCommand(config::LocalCommandMode mode, const CommandProposal& proposal,
                               const SessionAllowList& allowed) {
  using config::LocalCommandMode;
  if (mode == LocalCommandMode::kOff) return Refuse(Decider::kMode, kTurnedOff);
  // The executor judges again and refuses in its own words: the service
  // hears the same refusal in every mode.
  if (!proposal.allowed) return {ConsentStep::Kind::kRun, Decider::kPolicy, {}};
  if (mode == LocalCommandMode::kAuto) return {ConsentStep::Kind::kRun, Decider::kPolicy, {}};
  if (allowed.contains(proposal.command)) return {ConsentStep::Kind::kRun, Decider::kUser, {}};
  return {ConsentStep::Kind::kAsk, Decider::kUser, {}};
}

ConsentStep AnswerLocalCommand(UserAnswer answer, const CommandProposal& proposal,
                               SessionAllowList& allowed) {
  switch (answer) {
    case UserAnswer::kAllowForSession:
      allowed.insert(proposal.command);
      [[fallthrough]];
    case UserAnswer::kRun:
      return {ConsentStep::Kind::kRun, Decider::kUser, {}};
    case UserAnswer::kDecline:
      break;
  }
  return Refuse(Decider::kUser, kUserDeclined);
}

}  // namespace dozurazi::chat
