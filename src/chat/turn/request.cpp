#include "chat/turn/request.h"

#include <optional>
#include <utility>

namespace dozurazi::chat {
namespace {

std::optional<std::string> UnlessEmpty(std::string value) {
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

client::ChatRequest NewTurnRequest(TurnInput input) {
  client::ChatRequest request;
  request.Message = std::move(input.message);
  request.CLIMode = true;
  if (input.local_context != nullptr) request.LocalToolContext = input.local_context->ToJSON();
  request.ThreadID = UnlessEmpty(std::move(input.thread_id));
  request.EntityName = UnlessEmpty(std::move(input.entity_name));
  return request;
}

}  // namespace dozurazi::chat
