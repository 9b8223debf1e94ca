// The chat's update loop: window sizes, the key map in its three states,
// submitting, the input history keys and the animation timer.

#include <gtest/gtest.h>

#include "chat/screen/slash.h"
#include "chat/screen/stream.h"
#include "screen_test_support.h"

namespace dozurazi::chat {
namespace {

using testing::Ctrl;
using testing::KeyNamed;
using testing::Parts;
using testing::Press;
using testing::Rune;
using tui::KeyType;

class ChatUpdate : public ::testing::Test {
 protected:
  ChatUpdate()
      : m_(NewModel(client::NewClient("http://127.0.0.1:9", "vxl_test_token_1234"), "Acme",
                    "http://127.0.0.1:9", {}, tool_context::LocalToolContext{})) {}

  void Resize(int w, int h) { Update(m_, tui::WindowSizeMsg{w, h}); }

  // Pretends a turn is running, with a cancel handle whose context the test watches.
  core::Context StartFakeTurn() {
    auto [ctx, cancel] = core::WithCancel(core::Context::Background());
    m_.cancelFunc = std::make_shared<core::CancelFunc>(std::move(cancel));
    m_.streaming = true;
    return ctx;
  }

  Model m_;
};

TEST_F(ChatUpdate, NewModelStartsIdleWithFocusedInput) {
  EXPECT_FALSE(m_.ready);
  EXPECT_TRUE(m_.textarea.Focused());
  EXPECT_EQ(m_.textarea.char_limit, 4000u);
  EXPECT_EQ(m_.textarea.height(), 3);
  EXPECT_TRUE(m_.textarea.keymap.insert_newline.Matches("ctrl+j"));
  EXPECT_FALSE(m_.textarea.keymap.insert_newline.Matches("enter"));
  EXPECT_EQ(m_.executor->Timeout(), std::chrono::seconds(60));
  EXPECT_EQ(m_.accountName, "Acme");
  // The cursor blink, the spinner and the animation timer.
  EXPECT_EQ(Parts(Init(m_)).ticks, 3);
}

TEST_F(ChatUpdate, TranscriptHeightLeavesRoomForTheFixedRows) {
  Resize(80, 40);
  const auto headerLines = std::count(m_.cachedHeader.begin(), m_.cachedHeader.end(), '\n');
  ASSERT_GT(headerLines, 0);
  EXPECT_TRUE(m_.ready);
  EXPECT_EQ(m_.viewport.height(), 40 - headerLines - 10);
  EXPECT_EQ(m_.viewport.width(), 80);
  EXPECT_EQ(m_.textarea.width(), 76);
  EXPECT_EQ(m_.cachedHeaderWidth, 80);
  Resize(80, 15);  // 15 - header - 10 is below 5
  EXPECT_EQ(m_.viewport.height(), 5);
}

TEST_F(ChatUpdate, OnlyAWidthChangeDropsTheMessageCaches) {
  appendSystemMessage(m_, "a notice");
  Resize(80, 30);
  ASSERT_FALSE(m_.messages[0].rendered.empty());
  m_.messages[0].rendered = "CACHED";
  m_.cachedHeader.clear();
  Resize(80, 35);
  EXPECT_EQ(m_.messages[0].rendered, "CACHED");
  EXPECT_FALSE(m_.cachedHeader.empty());  // rebuilt all the same
  EXPECT_NE(m_.viewport.View().find("CACHED"), std::string::npos);
  Resize(100, 35);
  EXPECT_NE(m_.messages[0].rendered, "CACHED");
  // The view shows the cached rendering itself, not a copy of it.
  EXPECT_EQ(m_.messages[0].rendered.block().use_count(), 2);
}

TEST_F(ChatUpdate, DuringATurnOnlyEscAndCtrlCAct) {
  Resize(80, 30);
  m_.textarea.SetValue("typed");
  core::Context turn = StartFakeTurn();
  for (const tui::Key& key :
       {KeyNamed(KeyType::kTab), KeyNamed(KeyType::kEnter), KeyNamed(KeyType::kUp),
        KeyNamed(KeyType::kDown), Rune("x"), Ctrl("u"), KeyNamed(KeyType::kEnter, true)}) {
    SCOPED_TRACE(key.String());
    auto parts = Parts(Press(m_, key));
    EXPECT_TRUE(parts.runs.empty());
    EXPECT_FALSE(parts.quit);
    EXPECT_EQ(m_.textarea.Value(), "typed");
    EXPECT_FALSE(m_.focusViewport);
    EXPECT_TRUE(m_.streaming);
  }
  EXPECT_FALSE(turn.Done());

  auto esc = Parts(Press(m_, KeyNamed(KeyType::kEsc)));
  EXPECT_FALSE(esc.quit);
  EXPECT_FALSE(m_.streaming);
  EXPECT_FALSE(m_.quitting);
  EXPECT_TRUE(turn.Done());
  EXPECT_FALSE(m_.streamState.IsActive);
  EXPECT_FALSE(m_.typingIndicator.IsActive());

  core::Context second = StartFakeTurn();
  EXPECT_TRUE(Parts(Press(m_, Ctrl("c"))).quit);
  EXPECT_TRUE(m_.quitting);
  EXPECT_TRUE(second.Done());
}

TEST_F(ChatUpdate, EscQuitsFromTheInputAndOnlyLeavesScrollMode) {
  Resize(80, 30);
  EXPECT_TRUE(Parts(Press(m_, KeyNamed(KeyType::kTab))).runs.empty());
  EXPECT_TRUE(m_.focusViewport);
  EXPECT_FALSE(m_.textarea.Focused());
  for (KeyType back : {KeyType::kEsc, KeyType::kEnter, KeyType::kTab}) {
    m_.focusViewport = true;
    m_.textarea.Blur();
    auto parts = Parts(Press(m_, KeyNamed(back)));
    EXPECT_FALSE(parts.quit);
    EXPECT_FALSE(m_.focusViewport);
    EXPECT_TRUE(m_.textarea.Focused());
  }
  // Typing in scroll mode does not reach the input.
  m_.focusViewport = true;
  Press(m_, Rune("x"));
  EXPECT_EQ(m_.textarea.Value(), "");
  m_.focusViewport = false;
  EXPECT_TRUE(Parts(Press(m_, KeyNamed(KeyType::kEsc))).quit);
  EXPECT_TRUE(m_.quitting);
}

TEST_F(ChatUpdate, SubmitSendsTheTrimmedTextAndRecordsWhatWasTyped) {
  m_.textarea.SetValue("  \n ");
  EXPECT_TRUE(Parts(Press(m_, KeyNamed(KeyType::kEnter))).runs.empty());
  EXPECT_EQ(m_.textarea.Value(), "  \n ");
  EXPECT_TRUE(m_.messages.empty());
  EXPECT_FALSE(m_.streaming);

  m_.err = core::Error("old failure");
  m_.textarea.SetValue("  how are the pods?  ");
  auto parts = Parts(Press(m_, KeyNamed(KeyType::kEnter)));
  EXPECT_EQ(parts.runs.size(), 1u);  // opening the stream
  ASSERT_EQ(m_.messages.size(), 1u);
  EXPECT_EQ(m_.messages[0].Content, "how are the pods?");
  EXPECT_EQ(m_.cmdHistory.Entries(), std::vector<std::string>{"  how are the pods?  "});
  EXPECT_EQ(m_.textarea.Value(), "");
  EXPECT_TRUE(m_.streaming);
  EXPECT_FALSE(m_.err);
  EXPECT_TRUE(m_.streamState.IsActive);
  EXPECT_TRUE(m_.typingIndicator.IsActive());
}

TEST_F(ChatUpdate, KeysBeforeTheFirstWindowSizeAlreadyType) {
  Press(m_, Rune("h"));
  Press(m_, Rune("i"));
  EXPECT_EQ(m_.textarea.Value(), "hi");
}

TEST_F(ChatUpdate, UpAndDownWalkTheHistoryOfAOneLineInput) {
  Resize(80, 30);
  m_.cmdHistory.Add("one");
  m_.cmdHistory.Add("two");
  m_.textarea.SetValue("draft");
  const std::vector<std::pair<KeyType, std::string>> walk = {
      {KeyType::kUp, "two"},   {KeyType::kUp, "one"},     {KeyType::kUp, "one"},
      {KeyType::kDown, "two"}, {KeyType::kDown, "draft"}, {KeyType::kDown, "draft"}};
  for (const auto& [key, shown] : walk) {
    Press(m_, KeyNamed(key));
    EXPECT_EQ(m_.textarea.Value(), shown);
  }
  Press(m_, KeyNamed(KeyType::kUp));
  Press(m_, Ctrl("u"));
  EXPECT_EQ(m_.textarea.Value(), "");
  EXPECT_FALSE(m_.cmdHistory.IsNavigating());
}

TEST_F(ChatUpdate, AMultiLineInputMovesItsCursorInsteadOfWalkingTheHistory) {
  Resize(80, 30);
  m_.cmdHistory.Add("older");
  for (const tui::Key& key :
       {Rune("a"), KeyNamed(KeyType::kEnter, true), Rune("b"), Ctrl("j"), Rune("c")}) {
    Press(m_, key);
  }
  ASSERT_EQ(m_.textarea.Value(), "a\nb\nc");
  Press(m_, KeyNamed(KeyType::kUp));
  EXPECT_EQ(m_.textarea.Value(), "a\nb\nc");
  EXPECT_EQ(m_.textarea.Line(), 1);
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.textarea.Value(), "a\nb\nc");
  EXPECT_EQ(m_.textarea.Line(), 2);
}

TEST_F(ChatUpdate, ScrollModeKeysMoveTheTranscript) {
  Resize(80, 40);
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
  m_.viewport.SetContent(lines);
  const int h = m_.viewport.height();
  const int bottom = m_.viewport.TotalLineCount() - h;
  m_.focusViewport = true;
  struct Case {
    tui::Key key;
    int from;
    int to;
  };
  const std::vector<Case> cases = {
      {Rune("k"), 20, 19},
      {KeyNamed(KeyType::kUp), 20, 19},
      {Rune("j"), 20, 21},
      {KeyNamed(KeyType::kDown), 20, 21},
      {Rune("u"), 20, 20 - h / 2},
      {KeyNamed(KeyType::kPgUp), 0, 0},
      {Rune("d"), 20, 20 + std::max(1, h / 2)},
      {Rune("g"), 20, 0},
      {KeyNamed(KeyType::kHome), 20, 0},
      {Rune("G"), 20, bottom},
      {KeyNamed(KeyType::kEnd), 20, bottom},
      {Rune("y"), 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.String());
    m_.viewport.SetYOffset(c.from);
    Press(m_, c.key);
    EXPECT_EQ(m_.viewport.YOffset(), c.to);
    EXPECT_TRUE(m_.focusViewport);
  }
}

TEST_F(ChatUpdate, AnimationTimerIsReArmedOnEveryTick) {
  Resize(80, 30);
  EXPECT_EQ(Parts(Update(m_, animationTickMsg{Clock::now()})).ticks, 1);
  m_.streaming = true;
  m_.streamState.Start();
  m_.streamState.Append("partial reply");
  auto parts = Parts(Update(m_, animationTickMsg{Clock::now()}));
  EXPECT_GE(parts.ticks, 1);
  // The tick is what draws the streamed text.
  EXPECT_NE(m_.viewport.View().find("partial reply"), std::string::npos);
}

TEST_F(ChatUpdate, StreamFailureEndsTheTurnAndShowsAtOnce) {
  Resize(80, 30);
  StartFakeTurn();
  EXPECT_TRUE(
      Parts(Update(m_, streamErrorMsg{core::Error("reading SSE stream: reset")})).runs.empty());
  EXPECT_FALSE(m_.streaming);
  ASSERT_TRUE(m_.err);
  EXPECT_NE(m_.viewport.View().find("reading SSE stream: reset"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::chat
