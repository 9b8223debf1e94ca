// What the user typed or saw stays on screen: the top of the transcript,
// a draft under Down, the reply of a cancelled or failed turn, the error
// box, long lines and the program's own styled notices.

#include <gtest/gtest.h>

#include "chat/screen/slash/slash.h"
#include "chat/screen/stream/stream.h"
#include "chat/screen/view/layout.h"
#include "chat/screen/view/transcript.h"
#include "render/text_width.h"
#include "screen_test_support.h"

namespace dozurazi::chat {
namespace {

using testing::KeyNamed;
using testing::Press;
using tui::KeyType;

class ChatKeepsWhatWasShown : public ::testing::Test {
 protected:
  ChatKeepsWhatWasShown()
      : m_(NewModel(client::NewClient("http://127.0.0.1:9", "vxl_test_token_1234"), "Acme",
                    "http://127.0.0.1:9", {}, tool_context::LocalToolContext{})) {}

  void Resize(int w, int h) { Update(m_, tui::WindowSizeMsg{w, h}); }

  void StartFakeTurn() {
    auto [ctx, cancel] = core::WithCancel(core::Context::Background());
    m_.turn.cancelFunc = std::make_shared<core::CancelFunc>(std::move(cancel));
    m_.turn.streaming = true;
    m_.turn.streamState.Start();
    m_.turn.typingIndicator.Start();
  }

  void Stream(const std::string& text) { m_.turn.streamState.Append(text); }

  // Plenty of earlier replies, so that the bottom of the transcript is far
  // from its top.
  void FillTranscript() {
    for (int i = 0; i < 30; ++i) appendSystemMessage(m_, "earlier notice " + std::to_string(i));
  }

  std::vector<std::string> screenRows() {
    // The screen text must outlive the views SplitLines hands out.
    const std::string screen = RenderScreen(m_, render::ColorProfile::kNone);
    std::vector<std::string> rows;
    for (std::string_view row : render::SplitLines(screen)) rows.emplace_back(row);
    return rows;
  }

  Model m_;
};

TEST_F(ChatKeepsWhatWasShown, TheLinkRowShortensTheTranscriptInsteadOfCuttingItsTop) {
  Resize(80, 40);
  m_.thread.messages.push_back(Message{MessageRole::kUser, "my question", {}, Clock::now()});
  StartFakeTurn();
  Update(m_, animationTickMsg{Clock::now()});
  const int before = m_.view.viewport.height();
  m_.thread.threadURL = "https://app.example/t/1";
  Update(m_, animationTickMsg{Clock::now()});
  EXPECT_EQ(m_.view.viewport.height(), before - 1);

  std::vector<std::string> rows = screenRows();
  EXPECT_EQ(rows.size(), 40u);
  const auto headerRows =
      std::count(m_.view.cachedHeader.begin(), m_.view.cachedHeader.end(), '\n') + 1;
  // Right under the header: the first label, then the question. The turn's
  // spinner is in the status bar and takes no row of its own.
  EXPECT_TRUE(rows[static_cast<size_t>(headerRows)].starts_with("You [")) << rows[headerRows];
  EXPECT_NE(rows[static_cast<size_t>(headerRows) + 1].find("my question"), std::string::npos);

  Update(m_, streamEventMsg{client::Event(client::EventKind::kDone)});
  EXPECT_EQ(screenRows().size(), 40u);
}

TEST_F(ChatKeepsWhatWasShown, DownWithoutAWalkKeepsTheDraft) {
  Resize(80, 30);
  m_.view.textarea.SetValue("a draft");
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.view.textarea.Value(), "a draft");
  m_.view.cmdHistory.Add("sent before");
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.view.textarea.Value(), "a draft");
  Press(m_, KeyNamed(KeyType::kUp));
  EXPECT_EQ(m_.view.textarea.Value(), "sent before");
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.view.textarea.Value(), "a draft");
}

TEST_F(ChatKeepsWhatWasShown, EscKeepsThePartialReplyAndRedrawsAtOnce) {
  Resize(80, 30);
  FillTranscript();
  StartFakeTurn();
  Stream("The first half of a rep");
  m_.turn.currentTool = std::make_shared<ToolStatus>();
  m_.turn.currentTool->Tool = "bash";
  m_.turn.currentTool->Location = "cli";
  m_.turn.currentTool->Status = ToolState::kRunning;
  m_.turn.currentTool->Command = "sleep 100";
  m_.turn.currentTool->StartTime = Clock::now();
  Update(m_, animationTickMsg{Clock::now()});
  m_.view.userScrolledAway = true;

  Press(m_, KeyNamed(KeyType::kEsc));
  ASSERT_FALSE(m_.thread.messages.empty());
  const Message& kept = m_.thread.messages.back();
  EXPECT_EQ(kept.Content, "The first half of a rep");
  EXPECT_EQ(kept.Ending, kReplyCancelled);
  ASSERT_EQ(kept.Tools.size(), 1u);
  EXPECT_EQ(kept.Tools[0]->Status, ToolState::kCancelled);
  EXPECT_FALSE(m_.turn.currentTool);
  EXPECT_TRUE(m_.turn.streamState.GetContent().empty());

  // Drawn at once: the reply with its mark, no running tool, no dots.
  const std::string view = m_.view.viewport.View();
  EXPECT_NE(view.find("The first half of a rep"), std::string::npos) << view;
  EXPECT_NE(view.find("Reply cancelled"), std::string::npos) << view;
  EXPECT_EQ(view.find("⚙"), std::string::npos) << view;
  EXPECT_EQ(view.find("●"), std::string::npos) << view;
  EXPECT_EQ(view.find("▋"), std::string::npos) << view;

  // The end of the cancelled stream stores nothing more, and the
  // cancellation it reports is no failure: no error box.
  const size_t count = m_.thread.messages.size();
  Update(m_, streamEventMsg{client::Event(client::EventKind::kDone)});
  Update(m_, streamErrorMsg{core::Error("reading SSE stream: context canceled")});
  EXPECT_EQ(m_.thread.messages.size(), count);
  EXPECT_FALSE(m_.turn.err);
  EXPECT_EQ(m_.view.viewport.View().find("Error"), std::string::npos);
}

TEST_F(ChatKeepsWhatWasShown, TheEndOfATurnIsDrawnAsOver) {
  Resize(80, 30);
  StartFakeTurn();
  Stream("the whole reply");
  Update(m_, animationTickMsg{Clock::now()});
  Update(m_, streamEventMsg{client::Event(client::EventKind::kDone)});
  // One label: the stored reply's; no streaming label or cursor below it.
  const std::string view = m_.view.viewport.View();
  size_t labels = 0;
  for (size_t at = view.find("VEXlar AI ["); at != std::string::npos;
       at = view.find("VEXlar AI [", at + 1)) {
    ++labels;
  }
  EXPECT_EQ(labels, 1u) << view;
  EXPECT_EQ(view.find("▋"), std::string::npos) << view;
}

TEST_F(ChatKeepsWhatWasShown, EscBeforeTheFirstTokenLeavesAMutedLineNotAnErrorBox) {
  Resize(80, 30);
  StartFakeTurn();
  Press(m_, KeyNamed(KeyType::kEsc));
  Update(m_, streamErrorMsg{core::Error("context canceled")});
  ASSERT_FALSE(m_.thread.messages.empty());
  EXPECT_EQ(m_.thread.messages.back().Ending, kReplyCancelled);
  const std::string view = m_.view.viewport.View();
  EXPECT_NE(view.find("Reply cancelled"), std::string::npos) << view;
  EXPECT_EQ(view.find("✗ Error"), std::string::npos) << view;
  // Copying passes over the empty cancelled reply.
  EXPECT_TRUE(m_.thread.messages.back().Content.empty());
}

TEST_F(ChatKeepsWhatWasShown, AFailedTurnKeepsItsReplyAndShowsTheWholeErrorBox) {
  struct Case {
    const char* name;
    tui::Msg failure;
  };
  const std::vector<Case> cases = {
      {"stream failure", streamErrorMsg{core::Error("reading SSE stream: reset")}},
      {"error event", streamEventMsg{client::Event(
                          "error", *client::DecodeEventData(R"({"message":"rate limited"})"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ = NewModel(client::NewClient("http://127.0.0.1:9", "vxl_test_token_1234"), "Acme",
                  "http://127.0.0.1:9", {}, tool_context::LocalToolContext{});
    Resize(80, 30);
    FillTranscript();
    m_.view.viewport.GotoTop();
    StartFakeTurn();
    Stream("Half an answer");
    m_.view.userScrolledAway = true;
    Update(m_, c.failure);
    EXPECT_FALSE(m_.turn.streaming);
    ASSERT_TRUE(m_.turn.err);
    EXPECT_EQ(m_.thread.messages.back().Content, "Half an answer");
    EXPECT_EQ(m_.thread.messages.back().Ending, kReplyFailed);
    // The hint and the lower border of the box are the last rows in view.
    EXPECT_TRUE(m_.view.viewport.AtBottom());
    const std::string view = m_.view.viewport.View();
    EXPECT_NE(view.find("Reply failed"), std::string::npos) << view;
    EXPECT_NE(view.find("💡"), std::string::npos) << view;
    EXPECT_NE(view.find("╰"), std::string::npos) << view;
  }
}

TEST_F(ChatKeepsWhatWasShown, LongUserMessagesAndErrorsWrapAndTheScrollbarKeepsTheLastColumn) {
  Resize(50, 30);
  const std::string word = "word ";
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += word;
  longText += "THE-END";
  m_.thread.messages.push_back(Message{MessageRole::kUser, longText, {}, Clock::now()});
  m_.turn.err = core::Error("connection refused: " + longText + " ERR-END");
  FillTranscript();

  std::string all;
  for (int i = 0; i < m_.view.viewport.TotalLineCount(); i += m_.view.viewport.height()) {
    m_.view.viewport.SetYOffset(i);
    const auto rows = screenRows();
    const auto top = static_cast<size_t>(
        std::count(m_.view.cachedHeader.begin(), m_.view.cachedHeader.end(), '\n') + 1);
    // Every transcript row is as wide as the terminal: the scrollbar stands
    // in its last column.
    for (size_t r = top; r < top + static_cast<size_t>(m_.view.viewport.height()); ++r) {
      EXPECT_EQ(render::DisplayWidth(rows[r]), 50) << rows[r];
      all += rows[r] + "\n";
    }
  }
  EXPECT_NE(all.find("THE-END"), std::string::npos);
  EXPECT_NE(all.find("ERR-END"), std::string::npos);
}

TEST_F(ChatKeepsWhatWasShown, HelpAndLoginNoticesKeepTheirColoursWhileServiceTextIsNeutralised) {
  Resize(100, 40);
  m_.view.textarea.SetValue("/help");
  Press(m_, KeyNamed(KeyType::kEnter));
  m_.view.textarea.SetValue("/login");
  Press(m_, KeyNamed(KeyType::kEnter));
  appendSystemMessage(m_, "service said \x1b[31mred\x1b[0m");
  invalidateMessageCache(m_);  // drawn before in the test's own colour profile
  const std::string t = renderMessages(m_, render::ColorProfile::kTrueColor);
  // The command names in their colour (#5FFFD2 is 95;255;210), no stray
  // sequence text, and the service's colour dropped.
  EXPECT_NE(t.find("\x1b[1;38;2;95;255;210m/clear"), std::string::npos) << t;
  EXPECT_NE(t.find("38;2;95;255;210m/login vxl_"), std::string::npos) << t;
  EXPECT_EQ(render::StripEscapes(t).find("[1;"), std::string::npos);
  EXPECT_EQ(t.find("\x1b[31m"), std::string::npos);
  // What copying takes is the plain text.
  EXPECT_EQ(m_.thread.messages[0].Content, renderSlashHelp(render::ColorProfile::kNone));
}

TEST_F(ChatKeepsWhatWasShown, TheWheelScrollsTheTranscriptAndLeavesTheDraft) {
  Resize(80, 30);
  m_.view.cmdHistory.Add("older question");
  FillTranscript();
  m_.view.textarea.SetValue("a draft");
  const int bottom = m_.view.viewport.YOffset();
  tui::Key up = KeyNamed(KeyType::kWheelUp), down = KeyNamed(KeyType::kWheelDown);
  Press(m_, up);
  EXPECT_EQ(m_.view.viewport.YOffset(), bottom - 3);
  EXPECT_EQ(m_.view.textarea.Value(), "a draft");
  Press(m_, down);
  EXPECT_EQ(m_.view.viewport.YOffset(), bottom);

  // During a turn the wheel stops and resumes the following, like scrolling.
  StartFakeTurn();
  for (int i = 0; i < 3; ++i) Press(m_, up);
  EXPECT_TRUE(m_.view.userScrolledAway);
  EXPECT_TRUE(m_.turn.streaming);
  for (int i = 0; i < 3; ++i) Press(m_, down);
  EXPECT_FALSE(m_.view.userScrolledAway);
}

TEST_F(ChatKeepsWhatWasShown, CopyConfirmsInTheStatusBarUntilTheNextKey) {
  Resize(80, 30);
  m_.thread.messages.push_back(Message{MessageRole::kAssistant,
                                       std::string(1233, 'x') + "\xc3\xa9",  // 1,234 characters
                                       {},
                                       Clock::now()});
  Press(m_, KeyNamed(KeyType::kTab));
  auto parts = testing::Parts(Press(m_, testing::Rune("y")));
  ASSERT_EQ(parts.runs.size(), 1u);  // the clipboard tool, in the background
  // The tool's answer, as the background command would bring it.
  Update(m_, ClipboardCopiedMsg{m_.view.copySerial, true, 1234});
  EXPECT_EQ(renderStatusBar(m_, render::ColorProfile::kNone), "Copied 1,234 characters");
  Press(m_, testing::Rune("j"));
  EXPECT_TRUE(renderStatusBar(m_, render::ColorProfile::kNone).starts_with("SCROLL"));
}

}  // namespace
}  // namespace dozurazi::chat

namespace dozurazi::chat {
namespace {

class ChatKeepsThePlace : public ::testing::Test {
 protected:
  ChatKeepsThePlace()
      : m_(NewModel(client::NewClient("http://127.0.0.1:9", "vxl_test_token_1234"), "Acme",
                    "http://127.0.0.1:9", {}, tool_context::LocalToolContext{})) {}

  void Resize(int w, int h) { Update(m_, tui::WindowSizeMsg{w, h}); }

  // Replies long enough to wrap differently at each width.
  void FillTranscript() {
    for (int i = 0; i < 40; ++i) {
      m_.thread.messages.push_back(
          Message{MessageRole::kAssistant,
                  "reply-" + std::to_string(i) + " " + std::string(120, 'w') + " words that wrap",
                  {},
                  Clock::now()});
    }
  }

  Model m_;
};

TEST_F(ChatKeepsThePlace, AResizeKeepsTheReaderAtTheBottomOrTheTopLineInView) {
  Resize(100, 30);
  FillTranscript();
  RefreshTranscript(m_);
  m_.view.viewport.GotoBottom();
  for (auto [w, h] : {std::pair{60, 20}, std::pair{140, 40}, std::pair{80, 24}}) {
    Resize(w, h);
    EXPECT_TRUE(m_.view.viewport.AtBottom()) << w << "x" << h;
  }

  // Scrolled up to reply-12: it stays in view through widths that rewrap
  // everything above it.
  RefreshTranscript(m_);
  m_.view.viewport.SetYOffset(static_cast<int>(m_.view.messageLines[12]));
  for (auto [w, h] : {std::pair{60, 20}, std::pair{140, 40}, std::pair{45, 12}}) {
    Resize(w, h);
    EXPECT_FALSE(m_.view.viewport.AtBottom());
    EXPECT_NE(m_.view.viewport.View().find("reply-12"), std::string::npos) << w << "x" << h;
  }
}

TEST_F(ChatKeepsThePlace, TheOutputKeyShowsAToolsWholeOutput) {
  Resize(80, 30);
  std::string output;
  for (int i = 1; i <= 60; ++i) output += "line " + std::to_string(i) + "\n";
  auto tool = std::make_shared<ToolStatus>();
  tool->Tool = "bash";
  tool->Location = "cli";
  tool->Command = "journalctl -n 60";
  tool->Status = ToolState::kDone;
  tool->Output = output;
  m_.thread.messages.push_back(
      Message{MessageRole::kAssistant, "Here is the log.", {tool}, Clock::now()});
  RefreshTranscript(m_);
  m_.view.viewport.GotoTop();
  // The transcript shows only the start of it.
  EXPECT_EQ(m_.view.viewport.View().find("line 60"), std::string::npos);

  testing::Press(m_, testing::KeyNamed(tui::KeyType::kTab));
  testing::Press(m_, testing::Rune("o"));
  ASSERT_TRUE(m_.view.output.open);
  testing::Press(m_, testing::Rune("G"));
  const std::string screen = RenderScreen(m_, render::ColorProfile::kNone);
  EXPECT_NE(screen.find("$ journalctl -n 60"), std::string::npos);
  EXPECT_NE(screen.find("line 60"), std::string::npos) << screen;
  EXPECT_EQ(render::SplitLines(screen).size(), 30u);
  testing::Press(m_, testing::KeyNamed(tui::KeyType::kEsc));
  EXPECT_FALSE(m_.view.output.open);
  EXPECT_TRUE(m_.view.focusViewport);  // back where the key was pressed

  // With no tool line in view the status bar says so.
  m_.thread.messages.clear();
  RefreshTranscript(m_);
  testing::Press(m_, testing::Rune("o"));
  EXPECT_FALSE(m_.view.output.open);
  EXPECT_EQ(m_.view.statusNotice, "No command output in view");
}

}  // namespace
}  // namespace dozurazi::chat
