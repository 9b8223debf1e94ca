#pragma once

#include "chat/screen/model/model.h"
#include "tui/runtime/command.h"

namespace dozurazi::chat {

// Enter on the input: a slash command is handled by the chat, any other
// text is recorded in the history as typed and sent trimmed. Input of only
// white space stays where it is and nothing happens.
tui::Cmd SubmitInput(Model& m);

}  // namespace dozurazi::chat
