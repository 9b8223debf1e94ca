#pragma once

#include "chat/screen/model/model.h"
#include "client/event.h"
#include "tui/runtime/command.h"
#include "tui/runtime/keys.h"

namespace dozurazi::chat {

// The status notice for a key the confirmation row does not take.
inline constexpr std::string_view kConfirmationKeys =
    "y runs the command, n or Esc declines, a allows it for the session, e says why";

// A command judged in the background that needs the user's answer; Update
// gets it tagged with its turn (TurnMsg) and hands it to AskAboutCommand.
struct CommandQuestionMsg {
  PendingCommand pending;
};

// The local command round trip after its tool line was set up, in the
// background (judging may read the file system for wildcards): decided by
// the session's mode, the command runs or is refused there, or comes back
// as a CommandQuestionMsg.
tui::Cmd StartLocalCommand(Model& m, const client::LocalToolData& tool);

// Puts the command into the confirmation row, where the turn waits; the
// tool's clock starts only once the user answered. A question of a turn
// that is over is declined at once, since the service still waits for it.
tui::Cmd AskAboutCommand(Model& m, const CommandQuestionMsg& question, bool current_turn);

// A key while the confirmation row waits: every key is taken. y, n, a and
// Esc answer, e shows why the policy allowed the command.
tui::Cmd ConfirmationKey(Model& m, const tui::Key& key);

}  // namespace dozurazi::chat
