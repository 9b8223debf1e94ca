#include "chat/screen/stream/thread_recording.h"

#include <chrono>

namespace dozurazi::chat {

void RecordThread(const Model& m, const client::ConnectedInfo& info) {
  if (!m.session.threadRecorder.Enabled()) return;
  std::string_view question;
  for (const Message& message : m.thread.messages) {
    if (message.Role == MessageRole::kUser) {
      question = message.Content;
      break;
    }
  }
  (void)m.session.threadRecorder.Record(info, question, std::chrono::system_clock::now());
}

}  // namespace dozurazi::chat
