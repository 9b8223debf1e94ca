#include "chat/screen/model/tool_state.h"

#include <array>
#include <utility>

namespace dozurazi::chat {
namespace {

constexpr std::array<std::pair<ToolState, std::string_view>, 4> kNames = {{
    {ToolState::kRunning, "running"},
    {ToolState::kDone, "done"},
    {ToolState::kError, "error"},
    {ToolState::kCancelled, "cancelled"},
}};

}  // namespace

ToolState ParseToolState(std::string_view text) {
  for (const auto& [state, name] : kNames) {
    if (name == text) return state;
  }
  return ToolState::kUnknown;
}

std::string_view ToolStateName(ToolState state) {
  for (const auto& [known, name] : kNames) {
    if (known == state) return name;
  }
  return {};
}

}  // namespace dozurazi::chat
