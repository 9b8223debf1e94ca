// What reaches the input besides typed keys (pastes) and what leaves the
// transcript for the clipboard.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "chat/screen/input/paste.h"
#include "chat/screen/slash/slash.h"
#include "chat/screen/stream/stream.h"
#include "core/utf8.h"
#include "screen_test_support.h"
#include "tui/runtime/message.h"

namespace dozurazi::chat {
namespace {

using testing::KeyNamed;
using testing::Parts;
using testing::Press;
using testing::Rune;
using tui::KeyType;

class ChatInput : public ::testing::Test {
 protected:
  ChatInput()
      : m_(NewModel(client::NewClient("http://127.0.0.1:9", "vxl_test_token_1234"), "Acme",
                    "http://127.0.0.1:9", {}, tool_context::LocalToolContext{})) {
    Update(m_, tui::WindowSizeMsg{80, 30});
  }

  void StartFakeTurn() {
    auto [ctx, cancel] = core::WithCancel(core::Context::Background());
    m_.turn.cancelFunc = std::make_shared<core::CancelFunc>(std::move(cancel));
    m_.turn.streaming = true;
  }

  Model m_;
};

std::string Lines(size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "2027-01-04T18:00:00Z pod/api-7 restarted (OOMKilled)\n";
  text.resize(bytes);
  return text;
}

TEST_F(ChatInput, APasteArrivesWholeInEveryState) {
  const std::string log = Lines(6 * 1024);
  struct Case {
    const char* name;
    bool turn;
    bool scrollMode;
  };
  for (const Case& c : {Case{"idle", false, false}, Case{"during a turn", true, false},
                        Case{"from scroll mode", false, true}}) {
    SCOPED_TRACE(c.name);
    m_.view.textarea.Reset();
    m_.turn.streaming = false;
    if (c.turn) StartFakeTurn();
    m_.view.focusViewport = c.scrollMode;
    Press(m_, Rune("a"));  // ignored in scroll mode, typed otherwise
    Update(m_, tui::Msg(tui::PasteMsg{log}));
    const std::string expected = (c.scrollMode ? "" : "a") + log;
    EXPECT_EQ(m_.view.textarea.Value(), expected);
    EXPECT_FALSE(m_.view.focusViewport);
    EXPECT_EQ(m_.view.statusNotice, "");
  }
}

TEST_F(ChatInput, APasteBeyondTheLimitIsCutAtACharacterAndSaysSo) {
  m_.view.textarea.SetValue("ü");
  // Two-byte characters past the limit: the cut falls between them.
  std::string big(kInputLimitBytes, 'x');
  big += "éé";
  Update(m_, tui::Msg(tui::PasteMsg{big}));
  const std::string held = m_.view.textarea.Value();
  EXPECT_LE(held.size(), kInputLimitBytes);
  EXPECT_GE(held.size(), kInputLimitBytes - 1);
  EXPECT_TRUE(core::IsValidUTF8(held));
  EXPECT_NE(m_.view.statusNotice.find("Pasted 262142 of 262146 characters"), std::string::npos)
      << m_.view.statusNotice;
}

TEST_F(ChatInput, CopyTakesTheLastReplyAndSaysWhatItKnows) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  m_.view.terminalFd = fds[1];
  m_.view.focusViewport = true;
  Press(m_, Rune("y"));
  EXPECT_EQ(m_.view.statusNotice, "No reply to copy yet");

  m_.thread.messages.push_back(Message{MessageRole::kAssistant, "the reply ✓", {}, Clock::now()});
  appendSystemMessage(m_, "a notice of the chat");
  auto parts = Parts(Press(m_, Rune("y")));
  ASSERT_EQ(parts.runs.size(), 1u);
  // Only the terminal's sequence went out so far: no claim that it arrived.
  EXPECT_EQ(m_.view.statusNotice, "Sent 11 characters to the terminal's clipboard");
  char buffer[256] = {};
  const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(buffer, static_cast<size_t>(n)).find("\x1b]52;"), std::string::npos);

  const int serial = m_.view.copySerial;
  Update(m_, ClipboardCopiedMsg{serial - 1, true, 99});  // an older copy's answer
  EXPECT_EQ(m_.view.statusNotice, "Sent 11 characters to the terminal's clipboard");
  Update(m_, ClipboardCopiedMsg{serial, false, 11});
  EXPECT_EQ(m_.view.statusNotice, "Sent 11 characters to the terminal's clipboard");
  Update(m_, ClipboardCopiedMsg{serial, true, 11});
  EXPECT_EQ(m_.view.statusNotice, "Copied 11 characters");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace dozurazi::chat
