#include "chat/screen/consent/local_command_step.h"

#include <chrono>
#include <optional>
#include <string>

#include "chat/screen/stream/stream.h"
#include "chat/screen/view/layout.h"
#include "chat/screen/view/transcript.h"
#include "chat/turn/command_record.h"
#include "chat/turn/local_command.h"

namespace dozurazi::chat {
namespace {

bool IsRune(const tui::Key& key, std::string_view text) {
  return key.type == tui::KeyType::kRunes && !key.alt && !key.ctrl && key.runes == text;
}

// The settled step in the background: the run (or the refusal) and its
// record, then the result for the turn.
tui::Cmd CarryOutStep(const Model& m, const client::LocalToolData& tool, CommandProposal proposal,
                      ConsentStep step) {
  // The command has no deadline of its own beyond the executor's limit, so
  // cancelling the turn does not stop it; leaving the chat does
  // (LocalCommands).
  return [executor = m.session.executor, commands = m.session.localCommands,
          log = m.session.consent.log, turn = m.turn.cancelFunc, thread = m.thread.threadID,
          local = tool, proposal = std::move(proposal), step = std::move(step)]() -> tui::Msg {
    LocalCommands::Running running(*commands);
    std::chrono::steady_clock::duration took{};
    executor::CommandResult result = CarryOut(step, *executor, commands->context(), local, took);
    // The chat shows the whole combined output under the tool line.
    log->Add(MakeCommandRecord(proposal, step.decided_by, result, took, result.Combined().size(),
                               thread, std::chrono::system_clock::now()));
    return TurnMsg{turn, toolResultMsg{local.ToolCallID, std::move(result)}};
  };
}

void Redraw(Model& m) {
  FitTranscript(m);
  RefreshTranscript(m);
  ScrollToBottomUnlessAway(m);
}

std::optional<UserAnswer> AnswerOf(const tui::Key& key) {
  if (IsRune(key, "y") || IsRune(key, "Y")) return UserAnswer::kRun;
  if (IsRune(key, "n") || IsRune(key, "N") || key.String() == "esc") return UserAnswer::kDecline;
  if (IsRune(key, "a") || IsRune(key, "A")) return UserAnswer::kAllowForSession;
  return std::nullopt;
}

}  // namespace

tui::Cmd StartLocalCommand(Model& m, const client::LocalToolData& tool) {
  CommandProposal proposal = ProposeLocalCommand(tool);
  ConsentStep step =
      DecideLocalCommand(m.session.consent.mode, proposal, m.session.consent.allowed);
  if (step.kind != ConsentStep::Kind::kAsk) return CarryOutStep(m, tool, std::move(proposal), step);
  m.turn.pendingCommand = PendingCommand{tool, std::move(proposal)};
  // Waiting for the user is no time of the command's.
  if (m.turn.currentTool) m.turn.currentTool->StartTime = {};
  Redraw(m);
  return {};
}

tui::Cmd ConfirmationKey(Model& m, const tui::Key& key) {
  if (!m.turn.pendingCommand) return {};
  if (IsRune(key, "e") || IsRune(key, "E")) {
    m.turn.pendingCommand->explained = true;
    Redraw(m);
    return {};
  }
  std::optional<UserAnswer> answer = AnswerOf(key);
  if (!answer) {
    m.view.statusNotice = std::string(kConfirmationKeys);
    return {};
  }
  PendingCommand pending = std::move(*m.turn.pendingCommand);
  m.turn.pendingCommand.reset();
  ConsentStep step = AnswerLocalCommand(*answer, pending.proposal, m.session.consent.allowed);
  if (m.turn.currentTool) m.turn.currentTool->StartTime = Clock::now();
  Redraw(m);
  return CarryOutStep(m, pending.tool, std::move(pending.proposal), std::move(step));
}

}  // namespace dozurazi::chat
