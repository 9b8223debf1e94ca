#include "chat/screen/input/copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "render/text_width.h"
#include "tui/widgets/clipboard_write.h"

namespace dozurazi::chat {
namespace {

// 1234567 as "1,234,567".
std::string WithThousands(size_t n) {
  std::string digits = std::to_string(n);
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

void WriteToTerminal(int fd, std::string_view bytes) {
  while (fd >= 0 && !bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

tui::Cmd CopyNewestReply(Model& m) {
  auto it = std::find_if(m.messages.rbegin(), m.messages.rend(), [](const Message& message) {
    return message.Role == MessageRole::kAssistant;
  });
  if (it == m.messages.rend()) return {};
  WriteToTerminal(m.terminalFd, tui::ClipboardSequence(it->Content));
  m.statusNotice = "Copied " + WithThousands(render::CharCount(it->Content)) + " characters";
  // A tool may take a moment to start: never on the update thread.
  return [text = it->Content]() -> tui::Msg {
    (void)copyToClipboard(text);
    return {};
  };
}

core::Status copyToClipboard(const std::string& text) {
  return tui::CopyWithTool(text);
}

}  // namespace dozurazi::chat
