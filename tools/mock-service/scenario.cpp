#include "scenario.h"

#include <nlohmann/json.hpp>

namespace dozurazi::mock {
namespace {

using nlohmann::json;

Reply ParseReply(const json& j, Reply reply) {
  reply.status = j.value("status", reply.status);
  if (j.contains("body")) {
    const json& body = j["body"];
    reply.body = body.is_string() ? body.get<std::string>() : body.dump();
  }
  reply.content_type = j.value("content_type", reply.content_type);
  reply.delay_ms = j.value("delay_ms", reply.delay_ms);
  reply.never = j.value("never", reply.never);
  return reply;
}

StreamStep ParseStep(const json& j) {
  StreamStep step;
  if (j.contains("raw")) {
    step.kind = StreamStep::Kind::kRaw;
    step.raw = j["raw"].get<std::string>();
  } else if (j.contains("wait_tool_result")) {
    step.kind = StreamStep::Kind::kWaitToolResult;
    step.tool_call_id = j["wait_tool_result"].get<std::string>();
    step.ms = j.value("timeout_ms", 0);
  } else if (j.value("stall", false)) {
    step.kind = StreamStep::Kind::kStall;
    step.ms = j.value("ms", 0);
  } else if (j.value("drop", false)) {
    step.kind = StreamStep::Kind::kDrop;
  } else if (j.contains("delay_ms")) {
    step.kind = StreamStep::Kind::kDelay;
    step.ms = j["delay_ms"].get<int>();
  } else {
    step.kind = StreamStep::Kind::kEvent;
    if (j.contains("event")) step.event = j["event"].get<std::string>();
    if (j.contains("data_raw")) {
      step.data = j["data_raw"].get<std::string>();
    } else if (j.contains("data")) {
      step.data = j["data"].dump();
    }
    if (!step.event && !step.data)
      throw std::runtime_error("a step needs a known key: " + j.dump());
  }
  return step;
}

ChatScript ParseChat(const json& j) {
  ChatScript chat;
  chat.status = j.value("status", 200);
  if (j.contains("body"))
    chat.body = j["body"].is_string() ? j["body"].get<std::string>() : j["body"].dump();
  chat.headers_delay_ms = j.value("headers_delay_ms", 0);
  chat.headers_never = j.value("headers_never", false);
  for (const json& step : j.value("steps", json::array())) chat.steps.push_back(ParseStep(step));
  return chat;
}

}  // namespace

std::string EventBytes(const std::optional<std::string>& event,
                       const std::optional<std::string>& data) {
  std::string out;
  if (event) out += "event: " + *event + "\n";
  if (data) out += "data: " + *data + "\n";
  return out + "\n";
}

core::Result<Scenario> ParseScenario(std::string_view json_text) {
  try {
    json j = json::parse(json_text);
    if (!j.is_object()) return core::Fail("scenario: not a JSON object");
    Scenario s;
    if (j.contains("validate")) {
      const json& v = j["validate"];
      s.validate = ParseReply(v, s.validate);
      const json tokens = v.value("tokens", json::object());
      for (const auto& [token, record] : tokens.items()) {
        s.tokens[token] = record.dump();
      }
    }
    if (j.contains("tool_result")) s.tool_result = ParseReply(j["tool_result"], s.tool_result);
    if (j.contains("health")) s.health = ParseReply(j["health"], s.health);
    if (j.contains("chat")) {
      const json& chat = j["chat"];
      if (chat.is_array()) {
        for (const json& turn : chat) s.chats.push_back(ParseChat(turn));
      } else {
        s.chats.push_back(ParseChat(chat));
      }
    }
    return s;
  } catch (const std::exception& e) {
    return core::Fail(std::string("scenario: ") + e.what());
  }
}

}  // namespace dozurazi::mock
