#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dozurazi::mock {

// A fixed answer of a plain endpoint. `delay_ms` waits before answering;
// `never` holds the request without ever sending headers.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  int delay_ms = 0;
  bool never = false;
};

// One step of a scripted chat stream.
struct StreamStep {
  enum class Kind { kEvent, kRaw, kDelay, kWaitToolResult, kStall, kDrop };
  Kind kind = Kind::kRaw;
  std::optional<std::string> event;  // kEvent: the "event:" value, if any
  std::optional<std::string> data;   // kEvent: the text after "data: ", if any
  std::string raw;                   // kRaw: bytes sent exactly
  int ms = 0;                        // kDelay; kWaitToolResult and kStall: 0 = until stopped
  std::string tool_call_id;          // kWaitToolResult
};

// One chat turn: a non-200 status with `body`, or 200 and the steps.
struct ChatScript {
  int status = 200;
  std::string body;
  int headers_delay_ms = 0;
  bool headers_never = false;
  std::vector<StreamStep> steps;
};

struct Scenario {
  // Token validation: a token found here gets 200 with its record (a JSON
  // object text); any other token 401. When empty, `validate` answers.
  std::map<std::string, std::string> tokens;
  Reply validate{
      200, R"({"user_email":"user@example.com","account_uuid":"acc-1","account_name":"Example"})"};
  Reply tool_result{200, ""};
  Reply health{200, "ok", "text/plain"};
  // Turns in order; the last one repeats. None: a turn of just "done".
  std::vector<ChatScript> chats;
};

// Reads the JSON scenario format described in tools/mock-service/README.md.
core::Result<Scenario> ParseScenario(std::string_view json_text);

// The bytes of one event step: "event: K\ndata: D\n\n".
std::string EventBytes(const std::optional<std::string>& event,
                       const std::optional<std::string>& data);

}  // namespace dozurazi::mock
