#include "chat/turn/thread_recorder.h"

#include "config/history_setting.h"
#include "core/environment.h"

namespace dozurazi::chat {

ThreadRecorder ThreadRecorder::ForProcess(std::string endpoint, std::string account) {
  if (!config::ThreadHistoryEnabled()) return {};
  auto path = ThreadHistoryPath(core::ProcessEnvironment());
  if (!path) return {};
  return {ThreadHistory(std::move(*path)), std::move(endpoint), std::move(account)};
}

core::Result<Appended> ThreadRecorder::Record(const client::ConnectedInfo& info,
                                              std::string_view question,
                                              std::chrono::system_clock::time_point now) const {
  if (!history_ || info.ThreadID.empty()) return Appended{};
  return history_->Append({.thread_id = info.ThreadID,
                           .title = info.ChatTitle,
                           .endpoint = endpoint_,
                           .account = account_,
                           .time = FormatRecordTime(now),
                           .question = QuestionPreview(question)});
}

}  // namespace dozurazi::chat
