#include "chat/screen/stream/thread_recording.h"

#include <chrono>

namespace dozurazi::chat {

void RecordThread(const Model& m, const client::ConnectedInfo& info) {
  if (!m.threadRecorder.Enabled()) return;
  std::string_view question;
  for (const Message& message : m.messages) {
    if (message.Role == MessageRole::kUser) {
      question = message.Content;
      break;
    }
  }
  (void)m.threadRecorder.Record(info, question, std::chrono::system_clock::now());
}

}  // namespace dozurazi::chat
