#include "client/event.h"

#include <nlohmann/json.hpp>

#include "client/json_scan.h"
#include "client/json_text.h"
#include "core/utf8.h"

namespace dozurazi::client {
namespace {

const JsonValue* Find(const std::optional<JsonObject>& data, std::string_view key) {
  return data ? data->Find(key) : nullptr;
}

}  // namespace

std::string Event::Text(std::string_view key) const {
  const JsonValue* v = Find(Data, key);
  const std::string* text = v != nullptr ? v->AsString() : nullptr;
  return text != nullptr ? *text : std::string();
}

std::optional<ConnectedInfo> Event::ConnectedData() const {
  if (Kind != EventKind::kConnected) return std::nullopt;
  ConnectedInfo info{Text("thread_id"), Text("chat_url"), Text("chat_title")};
  if (info.ThreadID.empty()) return std::nullopt;
  return info;
}

std::optional<TokenInfo> Event::TokenData() const {
  if (Kind != EventKind::kToken) return std::nullopt;
  // One pass instead of a lookup per field: this runs for every token.
  // The first member of a key counts, as with Text().
  TokenInfo info;
  if (!Data) return info;
  bool content = false;
  bool accumulated = false;
  for (const auto& [key, value] : *Data) {
    std::string* field = nullptr;
    if (!content && key == "content") {
      content = true;
      field = &info.Content;
    } else if (!accumulated && key == "accumulated") {
      accumulated = true;
      field = &info.Accumulated;
    }
    if (field == nullptr) continue;
    if (const std::string* text = value.AsString()) *field = *text;
    if (content && accumulated) break;
  }
  return info;
}

std::string_view Event::TokenContent() const {
  if (Kind != EventKind::kToken) return {};
  const JsonValue* v = Find(Data, "content");
  const std::string* text = v != nullptr ? v->AsString() : nullptr;
  return text != nullptr ? std::string_view(*text) : std::string_view();
}

std::optional<ResponseInfo> Event::ResponseData() const {
  if (Kind != EventKind::kResponse) return std::nullopt;
  return ResponseInfo{Text("content"), Text("thread_id")};
}

std::optional<LocalToolData> Event::ExecuteLocalToolData() const {
  if (Kind != EventKind::kExecuteLocalTool) return std::nullopt;
  return LocalToolData{Text("tool_call_id"), Text("command"), Text("description"),
                       Text("tool_type")};
}

std::optional<client::ToolStartData> Event::ToolStartData() const {
  if (Kind != EventKind::kToolStart) return std::nullopt;
  client::ToolStartData out;
  out.Tool = Text("tool");
  if (const JsonValue* input = Find(Data, "input"); input != nullptr && input->IsObject()) {
    out.Input = std::make_shared<const nlohmann::json>(*input->Nested());
  }
  out.Location = Text("location");
  out.Description = Text("description");
  out.Timestamp = Text("timestamp");
  return out;
}

std::optional<client::ToolEndData> Event::ToolEndData() const {
  if (Kind != EventKind::kToolEnd) return std::nullopt;
  client::ToolEndData out;
  out.Tool = Text("tool");
  out.Output = Text("output");
  out.Summary = Text("summary");
  const JsonValue* success = Find(Data, "success");
  out.Success = success == nullptr || success->AsBool().value_or(true);
  return out;
}

std::optional<std::string> Event::ErrorData() const {
  if (Kind != EventKind::kError && Kind != EventKind::kToolError) return std::nullopt;
  for (std::string_view key : {"message", "error"}) {
    const JsonValue* v = Find(Data, key);
    if (const std::string* text = v != nullptr ? v->AsString() : nullptr) return *text;
  }
  return std::nullopt;
}

namespace {

core::Result<std::optional<JsonObject>> FullParse(std::string_view data) {
  try {
    auto value = nlohmann::json::parse(data);
    if (value.is_null()) return std::optional<JsonObject>();
    if (!value.is_object()) {
      return core::Fail("cannot decode a JSON " + std::string(value.type_name()) +
                        " as an event object");
    }
    return std::optional<JsonObject>(JsonObject::FromJson(std::move(value)));
  } catch (const nlohmann::json::exception& e) {
    return core::Fail(JsonErrorText(e));
  }
}

}  // namespace

core::Result<std::optional<JsonObject>> DecodeEventData(std::string_view data) {
  std::optional<JsonObject> out;
  if (auto status = DecodeEventDataInto(data, out); !status) return std::unexpected(status.error());
  return out;
}

core::Status DecodeEventDataInto(std::string_view data, std::optional<JsonObject>& out) {
  // Nearly every event is a flat object of texts; those skip the general parser.
  if (ScanFlatObjectInto(data, out.emplace())) return {};
  auto parsed = FullParse(data);
  if (!parsed && !core::IsValidUTF8(data)) parsed = FullParse(core::ToValidUTF8(data));
  if (!parsed) {
    out.reset();
    return std::unexpected(parsed.error());
  }
  out = std::move(*parsed);
  return {};
}

}  // namespace dozurazi::client
