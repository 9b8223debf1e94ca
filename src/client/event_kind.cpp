#include "client/event_kind.h"

#include <array>
#include <utility>

namespace dozurazi::client {
namespace {

// The one place the service's event names are written.
constexpr std::array<std::pair<EventKind, std::string_view>, 9> kNames{{
    {EventKind::kToken, "token"},
    {EventKind::kConnected, "connected"},
    {EventKind::kResponse, "response"},
    {EventKind::kToolStart, "tool_start"},
    {EventKind::kToolEnd, "tool_end"},
    {EventKind::kExecuteLocalTool, "execute_local_tool"},
    {EventKind::kError, "error"},
    {EventKind::kToolError, "tool_error"},
    {EventKind::kDone, "done"},
}};

}  // namespace

EventKind ParseEventKind(std::string_view name) {
  // Tokens are nearly every event, so their name is tried first.
  for (const auto& [kind, text] : kNames) {
    if (text == name) return kind;
  }
  return EventKind::kUnknown;
}

std::string_view EventKindName(EventKind kind) {
  for (const auto& [known, text] : kNames) {
    if (known == kind) return text;
  }
  return {};
}

}  // namespace dozurazi::client
