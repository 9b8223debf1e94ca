#pragma once

#include <string_view>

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

// The kind an event name stands for; names match exactly (case counts).
EventKind ParseEventKind(std::string_view name);

// The event name of a kind; empty for kUnknown.
std::string_view EventKindName(EventKind kind);

}  // namespace dozurazi::client
