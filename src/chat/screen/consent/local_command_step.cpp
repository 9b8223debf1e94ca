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

// The round trip's end in the background: the run (or the refusal) and its
// record, then the result for the turn.
tui::Msg Finish(const executor::Executor& executor, LocalCommands& commands, CommandLog& log,
                const TurnID& turn, const std::string& thread, const client::LocalToolData& tool,
                const CommandProposal& proposal, const ConsentStep& step) {
  LocalCommands::Running running(commands);
  std::chrono::steady_clock::duration took{};
  executor::CommandResult result = CarryOut(step, executor, commands.context(), tool, took);
  // The chat shows the whole combined output under the tool line.
  log.Add(MakeCommandRecord(proposal, step.decided_by, result, took, result.Combined().size(),
                            thread, std::chrono::system_clock::now()));
  return TurnMsg{turn, toolResultMsg{tool.ToolCallID, std::move(result)}};
}

// The command has no deadline of its own beyond the executor's limit, so
// cancelling the turn does not stop it; leaving the chat does (LocalCommands).
tui::Cmd CarryOutStep(const Model& m, const client::LocalToolData& tool, CommandProposal proposal,
                      ConsentStep step) {
  return [executor = m.session.executor, commands = m.session.localCommands,
          log = m.session.consent.log, turn = m.turn.cancelFunc, thread = m.thread.threadID,
          local = tool, proposal = std::move(proposal), step = std::move(step)]() -> tui::Msg {
    return Finish(*executor, *commands, *log, turn, thread, local, proposal, step);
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
  // A copy of the texts allowed so far: only the update loop adds to them.
  return [executor = m.session.executor, commands = m.session.localCommands,
          log = m.session.consent.log, turn = m.turn.cancelFunc, thread = m.thread.threadID,
          mode = m.session.consent.mode, allowed = m.session.consent.allowed,
          local = tool]() -> tui::Msg {
    CommandProposal proposal = ProposeLocalCommand(local);
    ConsentStep step = DecideLocalCommand(mode, proposal, allowed);
    if (step.kind == ConsentStep::Kind::kAsk) {
      return TurnMsg{turn, CommandQuestionMsg{PendingCommand{local, std::move(proposal)}}};
    }
    return Finish(*executor, *commands, *log, turn, thread, local, proposal, step);
  };
}

tui::Cmd AskAboutCommand(Model& m, const CommandQuestionMsg& question, bool current_turn) {
  if (!current_turn) {
    return CarryOutStep(m, question.pending.tool, question.pending.proposal,
                        AnswerLocalCommand(UserAnswer::kDecline, question.pending.proposal,
                                           m.session.consent.allowed));
  }
  m.turn.pendingCommand = question.pending;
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
