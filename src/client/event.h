#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/event_kind.h"
#include "client/json_value.h"
#include "core/error.h"

namespace dozurazi::client {

using EventType = std::string;

struct ConnectedInfo {
  std::string ThreadID{};
  std::string ChatURL{};
  std::string ChatTitle{};
};

struct TokenInfo {
  std::string Content{};
  std::string Accumulated{};
};

struct ResponseInfo {
  std::string Content{};
  std::string ThreadID{};
};

struct LocalToolData {
  std::string ToolCallID{};
  std::string Command{};
  std::string Description{};
  std::string ToolType{};
};

struct ToolStartData {
  std::string Tool{};
  std::shared_ptr<const nlohmann::json> Input{};  // a JSON object when present
  std::string Location{};
  std::string Description{};
  std::string Timestamp{};
};

struct ToolEndData {
  std::string Tool{};
  std::string Output{};
  std::string Summary{};
  bool Success = true;
};

// One decoded stream event. `Type` is the event's name as sent and `Kind` the
// same name parsed; SetType keeps the two together. `Data` is a JSON object
// whose values keep their JSON kinds (JsonValue), or absent when the event's
// data was `null`. Each accessor checks the kind first and gives nothing for
// any other kind; a key holding another JSON kind than the one asked for
// counts as missing.
struct Event {
  Event() = default;
  Event(EventType type, std::optional<JsonObject> data)
      : Type(std::move(type)), Data(std::move(data)), Kind(ParseEventKind(Type)) {}
  // An event of a known kind without data, such as the `done` a closed
  // stream stands for.
  explicit Event(EventKind kind) : Type(EventKindName(kind)), Kind(kind) {}

  void SetType(std::string_view type) {
    Type.assign(type);
    Kind = ParseEventKind(type);
  }

  EventType Type{};
  std::optional<JsonObject> Data{};
  EventKind Kind = EventKind::kUnknown;

  // Only when `thread_id` is a non-empty text.
  std::optional<ConnectedInfo> ConnectedData() const;
  std::optional<TokenInfo> TokenData() const;
  // A token's `content` as TokenData gives it, without copying: a view into
  // Data, empty for any other kind.
  std::string_view TokenContent() const;
  std::optional<ResponseInfo> ResponseData() const;
  std::optional<LocalToolData> ExecuteLocalToolData() const;
  std::optional<client::ToolStartData> ToolStartData() const;
  // `Success` is true unless `success` is the boolean false.
  std::optional<client::ToolEndData> ToolEndData() const;
  // For `error` and `tool_error`: the `message` text if it is a text (even an
  // empty one), else the `error` text; nothing when neither is a text.
  std::optional<std::string> ErrorData() const;

  // The text at `key`, or empty when missing or not a text.
  std::string Text(std::string_view key) const;
};

// Decodes one event's data: a JSON object, or `null` for absent data. Any
// other JSON value, or no JSON at all, is an error.
core::Result<std::optional<JsonObject>> DecodeEventData(std::string_view data);
// The same, decoding into `out`, so the stream reader fills its queued item
// in place; `out` is left empty on an error.
core::Status DecodeEventDataInto(std::string_view data, std::optional<JsonObject>& out);

}  // namespace dozurazi::client
