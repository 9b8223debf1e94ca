// What the user typed or saw stays on screen: the top of the transcript,
// a draft under Down, the reply of a cancelled or failed turn, the error
// box, long lines and the program's own styled notices.

#include <gtest/gtest.h>

#include "chat/screen/layout.h"
#include "chat/screen/slash.h"
#include "chat/screen/stream.h"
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
    m_.cancelFunc = std::make_shared<core::CancelFunc>(std::move(cancel));
    m_.streaming = true;
    m_.streamState.Start();
    m_.typingIndicator.Start();
  }

  void Stream(const std::string& text) {
    m_.streamContent.append(text);
    m_.streamState.Append(text);
  }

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

TEST_F(ChatKeepsWhatWasShown, TheLinkAndSpinnerRowsShortenTheTranscriptInsteadOfCuttingItsTop) {
  Resize(80, 40);
  m_.messages.push_back(Message{MessageRole::kUser, "my question", {}, Clock::now()});
  StartFakeTurn();
  Update(m_, animationTickMsg{Clock::now()});
  m_.threadURL = "https://app.example/t/1";
  Update(m_, animationTickMsg{Clock::now()});

  std::vector<std::string> rows = screenRows();
  EXPECT_EQ(rows.size(), 40u);
  const auto headerRows = std::count(m_.cachedHeader.begin(), m_.cachedHeader.end(), '\n') + 1;
  // Under the header and the spinner row: the first label, then the question.
  EXPECT_TRUE(rows[static_cast<size_t>(headerRows) + 1].starts_with("You ["))
      << rows[headerRows + 1];
  EXPECT_NE(rows[static_cast<size_t>(headerRows) + 2].find("my question"), std::string::npos);

  // The turn over, the spinner row goes back to the transcript.
  const int busy = m_.viewport.height();
  Update(m_, streamEventMsg{client::Event(client::EventKind::kDone)});
  EXPECT_EQ(m_.viewport.height(), busy + 1);
  EXPECT_EQ(screenRows().size(), 40u);
}

TEST_F(ChatKeepsWhatWasShown, DownWithoutAWalkKeepsTheDraft) {
  Resize(80, 30);
  m_.textarea.SetValue("a draft");
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.textarea.Value(), "a draft");
  m_.cmdHistory.Add("sent before");
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.textarea.Value(), "a draft");
  Press(m_, KeyNamed(KeyType::kUp));
  EXPECT_EQ(m_.textarea.Value(), "sent before");
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.textarea.Value(), "a draft");
}

TEST_F(ChatKeepsWhatWasShown, EscKeepsThePartialReplyAndRedrawsAtOnce) {
  Resize(80, 30);
  FillTranscript();
  StartFakeTurn();
  Stream("The first half of a rep");
  m_.currentTool = std::make_shared<ToolStatus>();
  m_.currentTool->Tool = "bash";
  m_.currentTool->Location = "cli";
  m_.currentTool->Status = ToolState::kRunning;
  m_.currentTool->Command = "sleep 100";
  m_.currentTool->StartTime = Clock::now();
  Update(m_, animationTickMsg{Clock::now()});
  m_.userScrolledAway = true;

  Press(m_, KeyNamed(KeyType::kEsc));
  ASSERT_FALSE(m_.messages.empty());
  const Message& kept = m_.messages.back();
  EXPECT_EQ(kept.Content, "The first half of a rep");
  EXPECT_EQ(kept.Ending, kReplyCancelled);
  ASSERT_EQ(kept.Tools.size(), 1u);
  EXPECT_EQ(kept.Tools[0]->Status, ToolState::kCancelled);
  EXPECT_FALSE(m_.currentTool);
  EXPECT_TRUE(m_.streamContent.empty());

  // Drawn at once: the reply with its mark, no running tool, no dots.
  const std::string view = m_.viewport.View();
  EXPECT_NE(view.find("The first half of a rep"), std::string::npos) << view;
  EXPECT_NE(view.find("Reply cancelled"), std::string::npos) << view;
  EXPECT_EQ(view.find("⚙"), std::string::npos) << view;
  EXPECT_EQ(view.find("●"), std::string::npos) << view;
  EXPECT_EQ(view.find("▋"), std::string::npos) << view;

  // The end of the cancelled stream stores nothing more.
  const size_t count = m_.messages.size();
  Update(m_, streamEventMsg{client::Event(client::EventKind::kDone)});
  EXPECT_EQ(m_.messages.size(), count);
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
    m_.viewport.GotoTop();
    StartFakeTurn();
    Stream("Half an answer");
    m_.userScrolledAway = true;
    Update(m_, c.failure);
    EXPECT_FALSE(m_.streaming);
    ASSERT_TRUE(m_.err);
    EXPECT_EQ(m_.messages.back().Content, "Half an answer");
    EXPECT_EQ(m_.messages.back().Ending, kReplyFailed);
    // The hint and the lower border of the box are the last rows in view.
    EXPECT_TRUE(m_.viewport.AtBottom());
    const std::string view = m_.viewport.View();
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
  m_.messages.push_back(Message{MessageRole::kUser, longText, {}, Clock::now()});
  m_.err = core::Error("connection refused: " + longText + " ERR-END");
  FillTranscript();

  std::string all;
  for (int i = 0; i < m_.viewport.TotalLineCount(); i += m_.viewport.height()) {
    m_.viewport.SetYOffset(i);
    const auto rows = screenRows();
    const auto top =
        static_cast<size_t>(std::count(m_.cachedHeader.begin(), m_.cachedHeader.end(), '\n') + 1);
    // Every transcript row is as wide as the terminal: the scrollbar stands
    // in its last column.
    for (size_t r = top; r < top + static_cast<size_t>(m_.viewport.height()); ++r) {
      EXPECT_EQ(render::DisplayWidth(rows[r]), 50) << rows[r];
      all += rows[r] + "\n";
    }
  }
  EXPECT_NE(all.find("THE-END"), std::string::npos);
  EXPECT_NE(all.find("ERR-END"), std::string::npos);
}

TEST_F(ChatKeepsWhatWasShown, HelpAndLoginNoticesKeepTheirColoursWhileServiceTextIsNeutralised) {
  Resize(100, 40);
  m_.textarea.SetValue("/help");
  Press(m_, KeyNamed(KeyType::kEnter));
  m_.textarea.SetValue("/login");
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
  EXPECT_EQ(m_.messages[0].Content, renderSlashHelp(render::ColorProfile::kNone));
}

TEST_F(ChatKeepsWhatWasShown, TheWheelScrollsTheTranscriptAndLeavesTheDraft) {
  Resize(80, 30);
  m_.cmdHistory.Add("older question");
  FillTranscript();
  m_.textarea.SetValue("a draft");
  const int bottom = m_.viewport.YOffset();
  tui::Key up = KeyNamed(KeyType::kWheelUp), down = KeyNamed(KeyType::kWheelDown);
  Press(m_, up);
  EXPECT_EQ(m_.viewport.YOffset(), bottom - 3);
  EXPECT_EQ(m_.textarea.Value(), "a draft");
  Press(m_, down);
  EXPECT_EQ(m_.viewport.YOffset(), bottom);

  // During a turn the wheel stops and resumes the following, like scrolling.
  StartFakeTurn();
  for (int i = 0; i < 3; ++i) Press(m_, up);
  EXPECT_TRUE(m_.userScrolledAway);
  EXPECT_TRUE(m_.streaming);
  for (int i = 0; i < 3; ++i) Press(m_, down);
  EXPECT_FALSE(m_.userScrolledAway);
}

TEST_F(ChatKeepsWhatWasShown, CopyConfirmsInTheStatusBarUntilTheNextKey) {
  Resize(80, 30);
  appendSystemMessage(m_, std::string(1233, 'x') + "\xc3\xa9");  // 1,234 characters
  Press(m_, KeyNamed(KeyType::kTab));
  auto parts = testing::Parts(Press(m_, testing::Rune("y")));
  EXPECT_EQ(parts.runs.size(), 1u);  // the clipboard tool, in the background
  EXPECT_EQ(renderStatusBar(m_, render::ColorProfile::kNone), "Copied 1,234 characters");
  Press(m_, testing::Rune("j"));
  EXPECT_TRUE(renderStatusBar(m_, render::ColorProfile::kNone).starts_with("SCROLL"));
}

}  // namespace
}  // namespace dozurazi::chat
