#include "client/api_types.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/json_text.h"
#include "core/unicode_text.h"
#include "core/utf8.h"

namespace dozurazi::client {
namespace {

const char* KindName(const nlohmann::ordered_json& v) {
  if (v.is_number()) return "number";
  if (v.is_boolean()) return "bool";
  if (v.is_object()) return "object";
  if (v.is_array()) return "array";
  return "string";
}

core::Status DecodeText(const nlohmann::ordered_json& v, std::string_view key, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) {
    return core::Fail("cannot decode " + std::string(KindName(v)) + " into text field " +
                      std::string(key));
  }
  out = v.get<std::string>();
  return {};
}

core::Status DecodeTextList(const nlohmann::ordered_json& v, std::string_view key,
                            std::vector<std::string>& out) {
  if (v.is_null()) return {};
  if (!v.is_array()) {
    return core::Fail("cannot decode " + std::string(KindName(v)) + " into list field " +
                      std::string(key));
  }
  out.clear();
  for (const auto& item : v) {
    std::string text;
    if (auto st = DecodeText(item, key, text); !st) return st;
    out.push_back(std::move(text));
  }
  return {};
}

}  // namespace

ToolResultRequest NewToolResultRequest(std::string tool_call_id, std::string combined_output,
                                       int64_t exit_code, std::string error_text) {
  ToolResultRequest r;
  r.ToolCallID = std::move(tool_call_id);
  r.Result = std::move(combined_output);
  r.ExitCode = exit_code;
  if (!error_text.empty()) r.Error = std::move(error_text);
  return r;
}

core::Result<std::string> EncodeChatRequest(const ChatRequest& request) {
  std::string out = "{\"message\":";
  AppendJsonString(out, request.Message);
  if (request.ThreadID) {
    out += ",\"thread_id\":";
    AppendJsonString(out, *request.ThreadID);
  }
  if (request.EntityName) {
    out += ",\"entity_name\":";
    AppendJsonString(out, *request.EntityName);
  }
  out += ",\"cli_mode\":";
  out += request.CLIMode ? "true" : "false";
  if (request.LocalToolContext) {
    // Re-encoded compactly, keeping its key order; it must be one JSON value.
    try {
      const std::string& text = *request.LocalToolContext;
      auto value =
          nlohmann::ordered_json::parse(core::IsValidUTF8(text) ? text : core::ToValidUTF8(text));
      out += ",\"local_tool_context\":";
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception& e) {
      return core::Fail("local_tool_context is not valid JSON: " + JsonErrorText(e));
    }
  }
  out += '}';
  return out;
}

std::string EncodeToolResultRequest(const ToolResultRequest& request) {
  std::string out = "{\"tool_call_id\":";
  AppendJsonString(out, request.ToolCallID);
  out += ",\"result\":";
  AppendJsonString(out, request.Result);
  out += ",\"exit_code\":" + std::to_string(request.ExitCode);
  if (request.Error) {
    out += ",\"error\":";
    AppendJsonString(out, *request.Error);
  }
  out += '}';
  return out;
}

core::Result<AuthValidateResponse> DecodeAuthValidateResponse(std::string_view body) {
  auto parsed = ParseFirstJsonValue(body);
  if (!parsed) return core::Fail(parsed.error());
  const auto& json = *parsed;
  AuthValidateResponse out;
  if (json.is_null()) return out;
  if (!json.is_object()) {
    return core::Fail("cannot decode " + std::string(KindName(json)) + " into the response record");
  }
  // Document order, so that of two keys differing only in case the later wins.
  for (const auto& [key, value] : json.items()) {
    core::Status st;
    if (core::EqualFoldASCII(key, "user_email")) {
      st = DecodeText(value, "user_email", out.UserEmail);
    } else if (core::EqualFoldASCII(key, "account_uuid")) {
      st = DecodeText(value, "account_uuid", out.AccountUUID);
    } else if (core::EqualFoldASCII(key, "account_name")) {
      st = DecodeText(value, "account_name", out.AccountName);
    } else if (core::EqualFoldASCII(key, "permissions")) {
      st = DecodeTextList(value, "permissions", out.Permissions);
    } else if (core::EqualFoldASCII(key, "enabled_cli_tools")) {
      st = DecodeTextList(value, "enabled_cli_tools", out.EnabledCLITools);
    }
    if (!st) return core::Fail(st.error());
  }
  return out;
}

}  // namespace dozurazi::client
