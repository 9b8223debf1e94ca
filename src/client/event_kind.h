#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace dozurazi::client {

// The kinds of stream event the program understands, parsed once from the
// `event:` name when the event is read; every other name is kUnknown and is
// delivered as well. Consumers switch over it, so the compiler points at
// every consumer that misses a kind.
enum class EventKind {
  kUnknown,
  kConnected,
  kToken,
  kResponse,
  kToolStart,
  kToolEnd,
  kExecuteLocalTool,
  kError,
  kToolError,
  kDone,
};

// The one place the service's event names are written. Tokens are nearly
// every event, so their name comes first.
inline constexpr std::array<std::pair<EventKind, std::string_view>, 9> kEventKindNames{{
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

// The kind an event name stands for; names match exactly (case counts).
// Inline: the stream reader parses every event's name.
constexpr EventKind ParseEventKind(std::string_view name) {
  for (const auto& [kind, text] : kEventKindNames) {
    if (text == name) return kind;
  }
  return EventKind::kUnknown;
}

// The event name of a kind; empty for kUnknown.
constexpr std::string_view EventKindName(EventKind kind) {
  for (const auto& [known, text] : kEventKindNames) {
    if (known == kind) return text;
  }
  return {};
}

}  // namespace dozurazi::client
