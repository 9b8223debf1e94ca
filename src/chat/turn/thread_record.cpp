#include "chat/turn/thread_record.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

namespace dozurazi::chat {
namespace {

using nlohmann::json;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool StartsCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::string Dump(const json& object) {
  // Bad UTF-8 from the service becomes U+FFFD rather than an exception.
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

json ToJson(const ThreadRecord& r) {
  return json{{"thread_id", r.thread_id}, {"title", r.title}, {"endpoint", r.endpoint},
              {"account", r.account},     {"time", r.time},   {"question", r.question}};
}

}  // namespace

std::string FormatRecordTime(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

std::string QuestionPreview(std::string_view question) {
  std::string out;
  size_t chars = 0;
  bool space = false;
  for (char c : question) {
    if (IsSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (StartsCharacter(c)) {
      if (space) {
        // A space is kept only with a character after it.
        if (chars + 2 > kQuestionChars) break;
        out += ' ';
        ++chars;
        space = false;
      }
      if (chars == kQuestionChars) break;
      ++chars;
    }
    out += c;
  }
  return out;
}

std::optional<std::string> EncodeThreadRecord(const ThreadRecord& record) {
  ThreadRecord shown = record;
  std::string line = Dump(ToJson(shown));
  // A long title goes first, then the question: the thread stays findable.
  for (std::string ThreadRecord::*field : {&ThreadRecord::title, &ThreadRecord::question}) {
    if (line.size() <= kMaxRecordBytes) break;
    (shown.*field).clear();
    line = Dump(ToJson(shown));
  }
  if (line.size() > kMaxRecordBytes) return std::nullopt;
  return line;
}

std::optional<ThreadRecord> DecodeThreadRecord(std::string_view line) {
  json object = json::parse(line, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  ThreadRecord record;
  for (auto [key, field] :
       {std::pair{"thread_id", &ThreadRecord::thread_id}, std::pair{"title", &ThreadRecord::title},
        std::pair{"endpoint", &ThreadRecord::endpoint},
        std::pair{"account", &ThreadRecord::account}, std::pair{"time", &ThreadRecord::time},
        std::pair{"question", &ThreadRecord::question}}) {
    auto it = object.find(key);
    if (it == object.end()) continue;
    if (!it->is_string()) return std::nullopt;
    record.*field = it->get<std::string>();
  }
  if (record.thread_id.empty()) return std::nullopt;
  return record;
}

std::vector<ThreadRecord> MergeThreadRecords(std::string_view text, size_t limit) {
  // Keyed by endpoint and id: two services may hand out the same id.
  struct Merged {
    ThreadRecord record;
    size_t last_line = 0;
  };
  std::map<std::pair<std::string, std::string>, Merged> threads;
  size_t line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    auto record = DecodeThreadRecord(line);
    if (!record) continue;
    auto [it, added] = threads.try_emplace({record->endpoint, record->thread_id});
    Merged& merged = it->second;
    if (added) {
      merged.record = std::move(*record);
    } else {
      if (merged.record.question.empty()) merged.record.question = record->question;
      if (!record->title.empty()) merged.record.title = record->title;
      merged.record.account = record->account;
      merged.record.time = record->time;
    }
    merged.last_line = line_number;
  }
  std::vector<Merged> ordered;
  ordered.reserve(threads.size());
  for (auto& entry : threads) ordered.push_back(std::move(entry.second));
  // The file's order, not the recorded times: a clock set back must not bury
  // the thread just used.
  std::ranges::sort(ordered,
                    [](const Merged& a, const Merged& b) { return a.last_line > b.last_line; });
  if (ordered.size() > limit) ordered.resize(limit);
  std::vector<ThreadRecord> out;
  out.reserve(ordered.size());
  for (auto& merged : ordered) out.push_back(std::move(merged.record));
  return out;
}

}  // namespace dozurazi::chat
