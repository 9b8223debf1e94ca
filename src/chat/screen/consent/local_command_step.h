#pragma once

#include "chat/screen/model/model.h"
#include "client/event.h"
#include "tui/runtime/command.h"
#include "tui/runtime/keys.h"

namespace dozurazi::chat {

// The status notice for a key the confirmation row does not take.
inline constexpr std::string_view kConfirmationKeys =
    "y runs the command, n or Esc declines, a allows it for the session, e says why";

// The local command round trip after its tool line was set up: decided by
// the session's mode, the command runs, is refused, or waits in the
// confirmation row (no command then; the tool's clock starts only once the
// user answered).
tui::Cmd StartLocalCommand(Model& m, const client::LocalToolData& tool);

// A key while the confirmation row waits: every key is taken. y, n, a and
// Esc answer, e shows why the policy allowed the command.
tui::Cmd ConfirmationKey(Model& m, const tui::Key& key);

}  // namespace dozurazi::chat
