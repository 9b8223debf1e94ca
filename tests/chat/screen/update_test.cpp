// The chat's update loop: window sizes, the key map in its three states,
// submitting, queueing during a turn, leaving, the input history keys and
// the animation timer.

#include <gtest/gtest.h>

#include <optional>

#include "chat/screen/slash/slash.h"
#include "chat/screen/stream/stream.h"
#include "chat/screen/view/layout.h"
#include "render/text_width.h"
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
    m_.turn.cancelFunc = std::make_shared<core::CancelFunc>(std::move(cancel));
    m_.turn.streaming = true;
    return ctx;
  }

  Model m_;
};

TEST_F(ChatUpdate, InitStartsTheTimersAndTheLoginCheckOnlyWhenAsked) {
  EXPECT_EQ(RenderScreen(m_), "Initializing...");
  // The cursor blink, the spinner and the animation timer.
  auto plain = Parts(Init(m_));
  EXPECT_EQ(plain.ticks, 3);
  EXPECT_TRUE(plain.runs.empty());
  m_.session.checkingLogin = true;
  auto checking = Parts(Init(m_));
  EXPECT_EQ(checking.runs.size(), 1u);
  // The check's answer names the tools and ends the notice.
  Resize(100, 40);
  EXPECT_NE(renderStatusBar(m_, render::ColorProfile::kNone).find("Checking your login"),
            std::string::npos);
  Update(m_, LoginCheckedMsg{{"kubectl"}});
  EXPECT_FALSE(m_.session.checkingLogin);
  EXPECT_EQ(m_.session.enabledCLITools, std::vector<std::string>{"kubectl"});
  EXPECT_EQ(renderStatusBar(m_, render::ColorProfile::kNone).find("Checking"), std::string::npos);
}

TEST_F(ChatUpdate, TheTranscriptTakesEveryRowTheOthersLeave) {
  m_.thread.threadURL = "https://app.example/t/1";
  Resize(80, 24);
  const std::string screen = RenderScreen(m_, render::ColorProfile::kNone);
  const std::vector<std::string_view> rows = render::SplitLines(screen);
  EXPECT_EQ(rows.size(), 24u);
  EXPECT_GE(m_.view.viewport.height(), 12);
  EXPECT_EQ(m_.view.viewport.width(), 80);
  // The box closes: all four corners are on screen and no row is wider
  // than the terminal.
  for (std::string_view corner : {"╭", "╮", "╰", "╯"}) {
    EXPECT_NE(screen.find(corner), std::string::npos) << corner;
  }
  for (std::string_view row : rows) EXPECT_LE(render::DisplayWidth(row), 80) << row;
  Resize(80, 15);
  EXPECT_EQ(m_.view.viewport.height(), kMinTranscriptRows);
}

TEST_F(ChatUpdate, OnlyAWidthChangeDropsTheMessageCaches) {
  appendSystemMessage(m_, "a notice");
  Resize(80, 30);
  ASSERT_FALSE(m_.thread.messages[0].rendered.empty());
  m_.thread.messages[0].rendered = "CACHED";
  m_.view.cachedHeader.clear();
  Resize(80, 35);
  EXPECT_EQ(m_.thread.messages[0].rendered, "CACHED");
  EXPECT_FALSE(m_.view.cachedHeader.empty());  // rebuilt all the same
  EXPECT_NE(m_.view.viewport.View().find("CACHED"), std::string::npos);
  Resize(100, 35);
  EXPECT_NE(m_.thread.messages[0].rendered, "CACHED");
  // The view shows the cached rendering itself, not a copy of it.
  EXPECT_EQ(m_.thread.messages[0].rendered.block().use_count(), 2);
}

TEST_F(ChatUpdate, DuringATurnKeysTypeEnterQueuesAndOnlyEscCancels) {
  Resize(80, 30);
  m_.view.textarea.SetValue("typed");
  core::Context turn = StartFakeTurn();
  for (const tui::Key& key : {KeyNamed(KeyType::kTab), Rune("x"), KeyNamed(KeyType::kEnter),
                              KeyNamed(KeyType::kEnter, true), Rune("y")}) {
    SCOPED_TRACE(key.String());
    auto parts = Parts(Press(m_, key));
    EXPECT_TRUE(parts.runs.empty());
    EXPECT_FALSE(parts.quit);
    EXPECT_FALSE(m_.view.focusViewport);
    EXPECT_TRUE(m_.turn.streaming);
  }
  EXPECT_EQ(m_.view.textarea.Value(), "typedx\ny");
  EXPECT_TRUE(m_.turn.sendQueued);
  EXPECT_NE(renderStatusBar(m_, render::ColorProfile::kNone).find("queued"), std::string::npos);
  EXPECT_FALSE(turn.Done());

  // Esc cancels and keeps the draft; the queued send waits for Enter again.
  auto esc = Parts(Press(m_, KeyNamed(KeyType::kEsc)));
  EXPECT_FALSE(esc.quit);
  EXPECT_FALSE(m_.turn.streaming);
  EXPECT_FALSE(m_.view.quitting);
  EXPECT_TRUE(turn.Done());
  EXPECT_FALSE(m_.turn.sendQueued);
  EXPECT_EQ(m_.view.textarea.Value(), "typedx\ny");
  EXPECT_EQ(m_.view.statusNotice, kQueuedNotSent);
  EXPECT_FALSE(m_.turn.streamState.IsActive);
  EXPECT_FALSE(m_.turn.typingIndicator.IsActive());

  core::Context second = StartFakeTurn();
  EXPECT_TRUE(Parts(Press(m_, Ctrl("c"))).quit);
  EXPECT_TRUE(m_.view.quitting);
  EXPECT_TRUE(second.Done());
}

TEST_F(ChatUpdate, AQueuedMessageIsSentWhenTheReplyEndsWhole) {
  Resize(80, 30);
  StartFakeTurn();
  m_.turn.streamState.Start();
  m_.view.textarea.SetValue("and the next question");
  Press(m_, KeyNamed(KeyType::kEnter));
  m_.turn.streamState.Append("the first reply");
  auto parts = Parts(Update(m_, streamEventMsg{client::Event(client::EventKind::kDone)}));
  EXPECT_EQ(parts.runs.size(), 1u);  // opening the next turn's stream
  EXPECT_TRUE(m_.turn.streaming);
  ASSERT_EQ(m_.thread.messages.size(), 2u);
  EXPECT_EQ(m_.thread.messages[0].Content, "the first reply");
  EXPECT_EQ(m_.thread.messages[1].Content, "and the next question");
  EXPECT_EQ(m_.view.textarea.Value(), "");
}

// Esc leaves at once only when nothing is lost by it.
TEST_F(ChatUpdate, EscLeavesAtOnceOnlyWhenNothingWouldBeLost) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::string draft;
    Clock::duration sinceTurn;                // since the last turn ended
    std::optional<Clock::duration> sinceEsc;  // since an earlier Esc
    bool quits;
  };
  const std::vector<Case> cases = {
      {"empty and quiet", "", 1h, std::nullopt, true},
      {"a draft", "half a question", 1h, std::nullopt, false},
      {"a draft, Esc again at once", "half a question", 1h, 100ms, true},
      {"a draft, Esc again too late", "half a question", 1h, 1500ms, false},
      {"a turn just ended", "", 200ms, std::nullopt, false},
      {"a turn just ended, Esc again", "", 400ms, 200ms, true},
      {"a turn ended a while ago", "", 3s, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ = NewModel(client::NewClient("http://127.0.0.1:9", "vxl_test_token_1234"), "Acme",
                  "http://127.0.0.1:9", {}, tool_context::LocalToolContext{});
    Resize(80, 30);
    m_.view.textarea.SetValue(c.draft);
    m_.turn.endedAt = Clock::now() - c.sinceTurn;
    if (c.sinceEsc) m_.view.escPressedAt = Clock::now() - *c.sinceEsc;
    auto parts = Parts(Press(m_, KeyNamed(KeyType::kEsc)));
    EXPECT_EQ(parts.quit, c.quits);
    EXPECT_EQ(m_.view.quitting, c.quits);
    EXPECT_EQ(m_.view.textarea.Value(), c.draft);
    if (!c.quits) {
      EXPECT_EQ(m_.view.statusNotice, "Press Esc again to leave");
    }
  }
  // A key typed since the turn ended: that Esc is no late cancel.
  m_.view.textarea.Reset();
  m_.turn.endedAt = Clock::now();
  m_.view.keySinceTurnEnd = false;
  Press(m_, KeyNamed(KeyType::kLeft));
  EXPECT_TRUE(Parts(Press(m_, KeyNamed(KeyType::kEsc))).quit);

  // Any other key in between starts the count again.
  m_.view.quitting = false;
  m_.view.textarea.SetValue("draft");
  Press(m_, KeyNamed(KeyType::kEsc));
  Press(m_, KeyNamed(KeyType::kLeft));
  EXPECT_FALSE(Parts(Press(m_, KeyNamed(KeyType::kEsc))).quit);
}

TEST_F(ChatUpdate, CtrlDLeavesOnlyFromAnEmptyInput) {
  Resize(80, 30);
  m_.view.textarea.SetValue("ab");
  m_.view.textarea.SetCursorIndex(0);
  EXPECT_FALSE(Parts(Press(m_, Ctrl("d"))).quit);
  EXPECT_EQ(m_.view.textarea.Value(), "b");
  m_.view.textarea.Reset();
  EXPECT_TRUE(Parts(Press(m_, Ctrl("d"))).quit);
}

TEST_F(ChatUpdate, EscOnlyLeavesScrollMode) {
  Resize(80, 30);
  EXPECT_TRUE(Parts(Press(m_, KeyNamed(KeyType::kTab))).runs.empty());
  EXPECT_TRUE(m_.view.focusViewport);
  EXPECT_FALSE(m_.view.textarea.Focused());
  for (KeyType back : {KeyType::kEsc, KeyType::kEnter, KeyType::kTab}) {
    m_.view.focusViewport = true;
    m_.view.textarea.Blur();
    auto parts = Parts(Press(m_, KeyNamed(back)));
    EXPECT_FALSE(parts.quit);
    EXPECT_FALSE(m_.view.focusViewport);
    EXPECT_TRUE(m_.view.textarea.Focused());
  }
  // Typing in scroll mode does not reach the input.
  m_.view.focusViewport = true;
  Press(m_, Rune("x"));
  EXPECT_EQ(m_.view.textarea.Value(), "");
}

TEST_F(ChatUpdate, SubmitSendsTheTrimmedTextAndRecordsWhatWasTyped) {
  m_.view.textarea.SetValue("  \n ");
  EXPECT_TRUE(Parts(Press(m_, KeyNamed(KeyType::kEnter))).runs.empty());
  EXPECT_EQ(m_.view.textarea.Value(), "  \n ");
  EXPECT_TRUE(m_.thread.messages.empty());
  EXPECT_FALSE(m_.turn.streaming);

  m_.turn.err = core::Error("old failure");
  m_.view.textarea.SetValue("  how are the pods?  ");
  auto parts = Parts(Press(m_, KeyNamed(KeyType::kEnter)));
  EXPECT_EQ(parts.runs.size(), 1u);  // opening the stream
  ASSERT_EQ(m_.thread.messages.size(), 1u);
  EXPECT_EQ(m_.thread.messages[0].Content, "how are the pods?");
  EXPECT_EQ(m_.view.cmdHistory.Entries(), std::vector<std::string>{"  how are the pods?  "});
  EXPECT_EQ(m_.view.textarea.Value(), "");
  EXPECT_TRUE(m_.turn.streaming);
  EXPECT_FALSE(m_.turn.err);
  EXPECT_TRUE(m_.turn.streamState.IsActive);
  EXPECT_TRUE(m_.turn.typingIndicator.IsActive());
}

TEST_F(ChatUpdate, KeysBeforeTheFirstWindowSizeAlreadyType) {
  Press(m_, Rune("h"));
  Press(m_, Rune("i"));
  EXPECT_EQ(m_.view.textarea.Value(), "hi");
}

TEST_F(ChatUpdate, UpAndDownWalkTheHistoryOfAOneLineInput) {
  Resize(80, 30);
  m_.view.cmdHistory.Add("one");
  m_.view.cmdHistory.Add("two");
  m_.view.textarea.SetValue("draft");
  const std::vector<std::pair<KeyType, std::string>> walk = {
      {KeyType::kUp, "two"},   {KeyType::kUp, "one"},     {KeyType::kUp, "one"},
      {KeyType::kDown, "two"}, {KeyType::kDown, "draft"}, {KeyType::kDown, "draft"}};
  for (const auto& [key, shown] : walk) {
    Press(m_, KeyNamed(key));
    EXPECT_EQ(m_.view.textarea.Value(), shown);
  }
  Press(m_, KeyNamed(KeyType::kUp));
  Press(m_, Ctrl("u"));
  EXPECT_EQ(m_.view.textarea.Value(), "");
  EXPECT_FALSE(m_.view.cmdHistory.IsNavigating());
}

TEST_F(ChatUpdate, AMultiLineInputMovesItsCursorInsteadOfWalkingTheHistory) {
  Resize(80, 30);
  m_.view.cmdHistory.Add("older");
  for (const tui::Key& key :
       {Rune("a"), KeyNamed(KeyType::kEnter, true), Rune("b"), Ctrl("j"), Rune("c")}) {
    Press(m_, key);
  }
  ASSERT_EQ(m_.view.textarea.Value(), "a\nb\nc");
  Press(m_, KeyNamed(KeyType::kUp));
  EXPECT_EQ(m_.view.textarea.Value(), "a\nb\nc");
  EXPECT_EQ(m_.view.textarea.Line(), 1);
  Press(m_, KeyNamed(KeyType::kDown));
  EXPECT_EQ(m_.view.textarea.Value(), "a\nb\nc");
  EXPECT_EQ(m_.view.textarea.Line(), 2);
}

TEST_F(ChatUpdate, ScrollModeKeysMoveTheTranscript) {
  Resize(80, 40);
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
  m_.view.viewport.SetContent(lines);
  const int h = m_.view.viewport.height();
  const int bottom = m_.view.viewport.TotalLineCount() - h;
  m_.view.focusViewport = true;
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
    m_.view.viewport.SetYOffset(c.from);
    Press(m_, c.key);
    EXPECT_EQ(m_.view.viewport.YOffset(), c.to);
    EXPECT_TRUE(m_.view.focusViewport);
  }
}

TEST_F(ChatUpdate, AnimationTimerIsReArmedOnEveryTick) {
  Resize(80, 30);
  EXPECT_EQ(Parts(Update(m_, animationTickMsg{Clock::now()})).ticks, 1);
  m_.turn.streaming = true;
  m_.turn.streamState.Start();
  m_.turn.streamState.Append("partial reply");
  auto parts = Parts(Update(m_, animationTickMsg{Clock::now()}));
  EXPECT_GE(parts.ticks, 1);
  // The tick is what draws the streamed text.
  EXPECT_NE(m_.view.viewport.View().find("partial reply"), std::string::npos);
}

TEST_F(ChatUpdate, StreamFailureEndsTheTurnAndShowsAtOnce) {
  Resize(80, 30);
  StartFakeTurn();
  EXPECT_TRUE(
      Parts(Update(m_, streamErrorMsg{core::Error("reading SSE stream: reset")})).runs.empty());
  EXPECT_FALSE(m_.turn.streaming);
  ASSERT_TRUE(m_.turn.err);
  EXPECT_NE(m_.view.viewport.View().find("reading SSE stream: reset"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::chat
