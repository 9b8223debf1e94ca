#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chat/screen/model/model.h"
#include "client/client.h"
#include "core/error.h"
#include "tool_context/tool_context.h"
#include "tui/runtime/command.h"
#include "tui/runtime/message.h"

namespace dozurazi::chat {

// The model of a new chat: focused input, spinner, empty transcript, the
// 60 second executor and the five values it was given. Nothing is loaded
// or sent.
Model NewModel(client::Client client, std::string account_name, std::string endpoint,
               std::vector<std::string> enabled_cli_tools,
               tool_context::LocalToolContext local_tool_ctx);

// The cursor blink, the spinner's tick and the first animation tick.
tui::Cmd Init(Model& m);

// One message of the update loop; changes the model in place.
tui::Cmd Update(Model& m, const tui::Msg& msg);

}  // namespace dozurazi::chat
