#include "chat/turn/command_record.h"

#include <nlohmann/json.hpp>

#include "chat/turn/thread_record.h"

namespace dozurazi::chat {
namespace {

using nlohmann::json;

// Bytes of the command (and of all the words together) kept when a line
// must be cut.
constexpr size_t kCutCommandBytes = 1000;

std::string Dump(const json& object) {
  // Bad UTF-8 from the service becomes U+FFFD rather than an exception.
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

json ToJson(const CommandRecord& r) {
  json object{{"time", r.time},
              {"thread_id", r.thread_id},
              {"tool_type", r.tool_type},
              {"route", r.route},
              {"command", r.command},
              {"words", r.words},
              {"verdict", r.verdict},
              {"reason", r.reason},
              {"decided_by", r.decided_by},
              {"outcome", r.outcome},
              {"exit_status", nullptr},
              {"duration_ms", r.duration_ms},
              {"bytes_shown", r.bytes_shown},
              {"bytes_posted", r.bytes_posted},
              {"sandbox", r.sandbox}};
  if (r.exit_status) object["exit_status"] = *r.exit_status;
  if (r.truncated) object["truncated"] = true;
  return object;
}

// The first `bytes` of `text`, never ending inside a character.
std::string Cut(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

const std::string* Text(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::string_view OutcomeName(executor::CommandOutcome outcome) {
  switch (outcome) {
    case executor::CommandOutcome::kRan:
      return "ran";
    case executor::CommandOutcome::kRefused:
      return "refused";
    case executor::CommandOutcome::kTimedOut:
      return "timed_out";
    case executor::CommandOutcome::kCouldNotRun:
      return "could_not_run";
  }
  return "could_not_run";
}

CommandRecord MakeCommandRecord(const CommandProposal& proposal, Decider decided_by,
                                const executor::CommandResult& result,
                                std::chrono::steady_clock::duration took, uint64_t bytes_shown,
                                std::string thread_id, std::chrono::system_clock::time_point now) {
  const bool refused = result.Outcome == executor::CommandOutcome::kRefused;
  CommandRecord record;
  record.time = FormatRecordTime(now);
  record.thread_id = std::move(thread_id);
  record.tool_type = proposal.tool_type;
  record.route = proposal.route;
  record.command = proposal.command;
  record.words = proposal.words;
  record.verdict = refused ? "refused" : "allowed";
  record.reason = refused ? result.Error : std::string();
  record.decided_by = std::string(DeciderName(decided_by));
  record.outcome = std::string(OutcomeName(result.Outcome));
  if (result.Outcome == executor::CommandOutcome::kRan) record.exit_status = result.ExitCode;
  record.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  record.bytes_shown = bytes_shown;
  record.bytes_posted = result.Combined().size();
  record.sandbox = proposal.sandbox;
  return record;
}

std::string EncodeCommandRecord(const CommandRecord& record) {
  std::string line = Dump(ToJson(record));
  if (line.size() <= kMaxCommandRecordBytes) return line;
  CommandRecord cut = record;
  cut.truncated = true;
  cut.command = Cut(cut.command, kCutCommandBytes);
  cut.reason = Cut(cut.reason, kCutCommandBytes);
  size_t kept = 0;
  std::vector<std::string> words;
  for (const std::string& word : cut.words) {
    if (kept + word.size() > kCutCommandBytes) break;
    kept += word.size();
    words.push_back(word);
  }
  cut.words = std::move(words);
  line = Dump(ToJson(cut));
  if (line.size() <= kMaxCommandRecordBytes) return line;
  // Escaping can grow a text sixfold; without the texts it always fits.
  cut.command.clear();
  cut.words.clear();
  cut.reason.clear();
  return Dump(ToJson(cut));
}

std::string DescribeCommandRecord(const CommandRecord& record) {
  std::string what = record.outcome;
  if (record.outcome == "ran" && record.exit_status) {
    what += ", exit " + std::to_string(*record.exit_status);
  }
  if (record.outcome != "refused") what += ", " + std::to_string(record.duration_ms) + " ms";
  std::string out = record.time + "  " + record.tool_type + "  " + what + " (decided by " +
                    record.decided_by + ")";
  if (!record.thread_id.empty()) out += "  thread " + record.thread_id;
  out += "\n  $ " + record.command + "\n";
  if (!record.reason.empty()) out += "  " + record.reason + "\n";
  return out;
}

std::optional<CommandRecord> DecodeCommandRecord(std::string_view line) {
  json object = json::parse(line, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  CommandRecord record;
  for (auto [key, field] :
       {std::pair{"time", &CommandRecord::time}, std::pair{"thread_id", &CommandRecord::thread_id},
        std::pair{"tool_type", &CommandRecord::tool_type},
        std::pair{"route", &CommandRecord::route}, std::pair{"command", &CommandRecord::command},
        std::pair{"verdict", &CommandRecord::verdict}, std::pair{"reason", &CommandRecord::reason},
        std::pair{"decided_by", &CommandRecord::decided_by},
        std::pair{"outcome", &CommandRecord::outcome},
        std::pair{"sandbox", &CommandRecord::sandbox}}) {
    const std::string* text = Text(object, key);
    if (text == nullptr) return std::nullopt;
    record.*field = *text;
  }
  if (record.time.empty() || record.outcome.empty()) return std::nullopt;
  if (auto it = object.find("words"); it != object.end() && it->is_array()) {
    for (const json& word : *it) {
      if (!word.is_string()) return std::nullopt;
      record.words.push_back(word.get<std::string>());
    }
  }
  if (auto it = object.find("exit_status"); it != object.end() && it->is_number_integer()) {
    record.exit_status = it->get<int64_t>();
  }
  for (auto [key, field] : {std::pair{"bytes_shown", &CommandRecord::bytes_shown},
                            std::pair{"bytes_posted", &CommandRecord::bytes_posted}}) {
    if (auto it = object.find(key); it != object.end() && it->is_number_unsigned()) {
      record.*field = it->get<uint64_t>();
    }
  }
  if (auto it = object.find("duration_ms"); it != object.end() && it->is_number_integer()) {
    record.duration_ms = it->get<int64_t>();
  }
  if (auto it = object.find("truncated"); it != object.end() && it->is_boolean()) {
    record.truncated = it->get<bool>();
  }
  return record;
}

}  // namespace dozurazi::chat
