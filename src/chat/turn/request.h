#pragma once

#include <string>

#include "client/api_types.h"
#include "tool_context/tool_context.h"

namespace dozurazi::chat {

// What a turn sends, as both front ends know it: the user's text, what this
// machine offers for local commands, and the conversation it continues.
struct TurnInput {
  std::string message{};
  // Sent as it is when given; nullptr sends none.
  const tool_context::LocalToolContext* local_context = nullptr;
  std::string thread_id{};    // empty for a new conversation
  std::string entity_name{};  // empty for none
};

// The chat request of a turn: always in command-line mode, so the service
// may ask for local commands; empty texts are left out of the body.
client::ChatRequest NewTurnRequest(TurnInput input);

}  // namespace dozurazi::chat
