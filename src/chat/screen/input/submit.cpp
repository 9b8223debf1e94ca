#include "chat/screen/input/submit.h"

#include <string>
#include <string_view>

#include "chat/screen/slash/slash.h"
#include "chat/screen/stream/stream.h"
#include "core/unicode_text.h"

namespace dozurazi::chat {

tui::Cmd SubmitInput(Model& m) {
  std::string value = m.view.textarea.Value();
  std::string_view trimmed = core::TrimSpace(value);
  if (trimmed.empty()) return {};
  auto [handled, cmd] = handleSlashCommand(m, trimmed);
  if (handled) return cmd;
  // The history keeps what was typed; the message is sent trimmed.
  m.view.cmdHistory.Add(value);
  return sendMessage(m);
}

}  // namespace dozurazi::chat
