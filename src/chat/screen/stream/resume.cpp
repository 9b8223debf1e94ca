#include "chat/screen/stream/resume.h"

#include <fmt/format.h>

#include "chat/turn/thread_history.h"
#include "config/history_setting.h"
#include "core/environment.h"

namespace dozurazi::chat {

std::optional<ThreadRecord> FindResumedThread(std::string_view thread_id) {
  if (thread_id.empty() || !config::ThreadHistoryEnabled()) return std::nullopt;
  auto path = ThreadHistoryPath(core::ProcessEnvironment());
  if (!path) return std::nullopt;
  auto threads = ThreadHistory(*path).Load();
  if (!threads) return std::nullopt;
  for (ThreadRecord& record : *threads) {
    if (record.thread_id == thread_id) return std::move(record);
  }
  return std::nullopt;
}

std::string ResumeNotice(const ThreadRecord& record) {
  std::string title = record.title.empty() ? record.thread_id : record.title;
  std::string text = fmt::format("Continuing **{}**", title);
  if (!record.time.empty()) text += fmt::format(" (last used {})", record.time);
  text += ".";
  if (!record.question.empty()) text += fmt::format("\n\nIt began with: “{}”", record.question);
  return text;
}

}  // namespace dozurazi::chat
