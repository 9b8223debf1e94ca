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

std::string SentNotice(size_t characters) {
  return "Sent " + WithThousands(characters) + " characters to the terminal's clipboard";
}

}  // namespace

tui::Cmd CopyNewestReply(Model& m) {
  auto it = std::find_if(m.thread.messages.rbegin(), m.thread.messages.rend(),
                         [](const Message& message) {
                           return message.Role == MessageRole::kAssistant && !message.notice &&
                                  !message.Content.empty();
                         });
  if (it == m.thread.messages.rend()) {
    m.view.statusNotice = "No reply to copy yet";
    return {};
  }
  const size_t characters = render::CharCount(it->Content);
  const int serial = ++m.view.copySerial;
  const bool sent = m.view.terminalFd >= 0;
  WriteToTerminal(m.view.terminalFd, tui::ClipboardSequence(it->Content));
  m.view.statusNotice = sent ? SentNotice(characters) : "Copying\u2026";
  // A tool may take a moment to start: never on the update thread.
  return [text = it->Content, serial, characters]() -> tui::Msg {
    return ClipboardCopiedMsg{serial, copyToClipboard(text).has_value(), characters};
  };
}

void NoteClipboardCopy(Model& m, const ClipboardCopiedMsg& copied) {
  // A key since the copy cleared its notice: a late answer stays silent.
  if (copied.serial != m.view.copySerial || m.view.statusNotice.empty()) return;
  if (copied.ok) {
    m.view.statusNotice = "Copied " + WithThousands(copied.characters) + " characters";
  } else if (m.view.terminalFd < 0) {
    m.view.statusNotice = "Nothing copied: no clipboard could be reached";
  }
}

core::Status copyToClipboard(const std::string& text) {
  return tui::CopyWithTool(text);
}

}  // namespace dozurazi::chat
