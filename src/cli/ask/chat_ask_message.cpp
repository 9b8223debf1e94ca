#include "cli/ask/chat_ask_message.h"

#include "core/unicode_text.h"

namespace dozurazi::cli {

std::string BuildAskMessage(const std::vector<std::string>& words, const std::string& piped) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += words[i];
  }
  std::string question(core::TrimSpace(joined));
  if (piped.empty()) return question;
  if (question.empty()) return piped;
  return question + "\n\n" + piped;
}

}  // namespace dozurazi::cli
