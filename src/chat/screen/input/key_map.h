#pragma once

#include <vector>

#include "chat/screen/model/model.h"
#include "tui/runtime/command.h"
#include "tui/runtime/keys.h"

namespace dozurazi::chat {

// The chat's keys. Returns true when the key was consumed; its command goes
// to `cmds`. Keys it does not consume go on to the input component, during
// a turn too: what is typed while a reply streams is never dropped.
bool KeyMap(Model& m, const tui::Key& key, std::vector<tui::Cmd>& cmds);

// Leaves the chat: local commands still running end with it (Run waits for
// them).
tui::Cmd Quit(Model& m);

}  // namespace dozurazi::chat
