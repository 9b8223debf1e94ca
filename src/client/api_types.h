#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dozurazi::client {

// The answer of token validation.
struct AuthValidateResponse {
  std::string UserEmail{};
  std::string AccountUUID{};
  std::string AccountName{};
  std::vector<std::string> Permissions{};
  std::vector<std::string> EnabledCLITools{};
};

// The body of a chat request.
struct ChatRequest {
  std::string Message{};
  std::optional<std::string> ThreadID{};
  std::optional<std::string> EntityName{};
  bool CLIMode = true;
  // The local tool context as already-encoded JSON (any JSON value); the
  // client embeds it as it is, so it need not know the record behind it.
  std::optional<std::string> LocalToolContext{};
};

// The body that reports the outcome of a local command.
struct ToolResultRequest {
  std::string ToolCallID{};
  std::string Result{};
  int64_t ExitCode = 0;
  std::optional<std::string> Error{};
};

// A ToolResultRequest by the senders' rule: `Error` is present, holding the
// error text, exactly when that text is not empty.
ToolResultRequest NewToolResultRequest(std::string tool_call_id, std::string combined_output,
                                       int64_t exit_code, std::string error_text);

// JSON texts with the keys in their fixed order; optional keys only when present.
core::Result<std::string> EncodeChatRequest(const ChatRequest& request);
std::string EncodeToolResultRequest(const ToolResultRequest& request);

// Decodes the first JSON value of `body`; keys match without regard to case,
// unknown keys and data after the value are ignored.
core::Result<AuthValidateResponse> DecodeAuthValidateResponse(std::string_view body);

}  // namespace dozurazi::client
