#include "cli/ask/ask_json.h"

#include <nlohmann/json.hpp>

namespace dozurazi::cli {
namespace {

using nlohmann::ordered_json;

std::string Line(const ordered_json& object) {
  // Bad UTF-8 from the service becomes U+FFFD rather than an exception.
  return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string JsonTokenLine(std::string_view content) {
  return Line({{"type", "token"}, {"content", content}});
}

std::string JsonToolLine(std::string_view name, std::string_view status) {
  return Line({{"type", "tool"}, {"name", name}, {"status", status}});
}

std::string JsonLocalCommandLine(std::string_view command, int64_t exit_code, bool refused) {
  return Line({{"type", "local_command"},
               {"command", command},
               {"exit_code", exit_code},
               {"refused", refused}});
}

std::string JsonResponseLine(std::string_view content) {
  return Line({{"type", "response"}, {"content", content}});
}

std::string JsonDoneLine(std::string_view thread_id) {
  return Line({{"type", "done"}, {"thread_id", thread_id}});
}

std::string JsonErrorLine(std::string_view message) {
  return Line({{"type", "error"}, {"message", message}});
}

}  // namespace dozurazi::cli
