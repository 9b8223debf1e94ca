#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "chat/screen/stream/streaming.h"
#include "render/markdown.h"
#include "render/style.h"

namespace dozurazi::chat {
namespace {

using render::ColorProfile;
constexpr auto kPlain = ColorProfile::kNone;
constexpr auto kColor = ColorProfile::kTrueColor;
constexpr std::string_view kCursor = "\u258B";

std::string stoppedRender(std::string_view text, int64_t width, ColorProfile profile) {
  StreamingState s;
  s.Append(text);
  s.Stop();
  return s.RenderStreamingContent(width, profile);
}

TEST(StreamingStateTest, TextUnderTenBytesIsPlainAtTenItIsMarkdown) {
  const std::string nine = "**bold**!";
  ASSERT_EQ(nine.size(), 9u);
  EXPECT_EQ(stoppedRender(nine, 80, kColor),
            render::Style().Foreground("#E6E6E6").Render(nine, kColor));
  const std::string ten = "**bold**!!";
  EXPECT_EQ(stoppedRender(ten, 80, kColor), render::RenderMarkdown(ten, 80, kColor));
  EXPECT_EQ(stoppedRender(ten, 80, kPlain).find("**"), std::string::npos);
}

// A code block still open while the reply streams is already drawn as
// code: its lines exactly as written, never read as Markdown.
TEST(StreamingStateTest, AnOpenCodeBlockIsDrawnAsCodeWhileItStreams) {
  const std::string cases[] = {
      "Some words here.\n```bash\n# not a heading\n- not a bullet\nls -la",
      "```a\n```\nText between\n```go\n# not a heading\n- not a bullet",
      "```python\n# not a heading\n- not a bullet",
  };
  for (const auto& text : cases) {
    std::string shown = stoppedRender(text, 80, kPlain);
    EXPECT_NE(shown.find("# not a heading"), std::string::npos) << shown;
    EXPECT_NE(shown.find("- not a bullet"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\u2022"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("```"), std::string::npos) << shown;
  }
}

TEST(StreamingStateTest, CursorFollowsTheTextWhileActiveAndIsGoneOnceStopped) {
  StreamingState s;
  s.Start();
  EXPECT_EQ(s.RenderStreamingContent(80, kPlain), kCursor);
  s.ToggleCursor();
  EXPECT_EQ(s.RenderStreamingContent(80, kPlain), " ");  // keeps its width
  s.ToggleCursor();

  s.Append("A paragraph of text.\n\n");
  std::string active = s.RenderStreamingContent(80, kPlain);
  ASSERT_TRUE(active.ends_with(kCursor));
  EXPECT_NE(active[active.size() - kCursor.size() - 1], '\n');

  s.Stop();
  std::string stopped = s.RenderStreamingContent(80, kPlain);
  EXPECT_EQ(stopped, render::RenderMarkdown("A paragraph of text.\n\n", 80, kPlain));
  EXPECT_EQ(stopped.find(kCursor), std::string::npos);
  s.ToggleCursor();  // no effect once stopped
  EXPECT_FALSE(s.CursorVisible);

  s.Start();
  EXPECT_TRUE(s.IsActive);
  EXPECT_TRUE(s.CursorVisible);
  EXPECT_EQ(s.GetContent(), "");
}

TEST(StreamingStateTest, RenderingIsCachedByLengthSoAWidthChangeAloneReusesIt) {
  StreamingState s;
  const std::string text = "word word word word word word word word word word word word";
  s.Append(text);
  s.Stop();
  std::string wide = s.RenderStreamingContent(100, kPlain);
  EXPECT_EQ(s.RenderStreamingContent(40, kPlain), wide);
  s.Append(" more");
  EXPECT_EQ(s.RenderStreamingContent(40, kPlain),
            render::RenderMarkdown(text + " more", 40, kPlain));
}

TEST(StreamingStateTest, ControlCharactersInShortOrRawTextNeverReachTheScreen) {
  EXPECT_EQ(stoppedRender("a\x1b]0;x\a", 80, kPlain), "a]0;x");
  std::string code = stoppedRender("```\n\x1b[2Jrm\r-rf", 80, kPlain);
  EXPECT_EQ(code.find_first_of("\x1b\r"), std::string::npos) << code;
  // A carriage return ends a line of the block, as in any Markdown text.
  EXPECT_NE(code.find("[2Jrm\n"), std::string::npos) << code;
  EXPECT_NE(code.find("-rf"), std::string::npos) << code;
}

TEST(TypingIndicatorTest, CyclesFourFramesAndRestartsAtTheFirst) {
  TypingIndicator t = NewTypingIndicator();
  EXPECT_EQ(t.View(kPlain), "");
  t.Start();
  const std::string expected[] = {"●○○", "○●○", "○○●", "○●○", "●○○"};
  for (const auto& frame : expected) {
    EXPECT_EQ(t.View(kPlain), frame);
    t.SetLastTickForTest(Clock::now() - std::chrono::milliseconds(250));
    t.Tick();
  }
  t.Tick();  // less than the interval since the last advance
  EXPECT_EQ(t.View(kPlain), "○●○");
  t.Start();
  EXPECT_EQ(t.View(kPlain), "●○○");
  t.Stop();
  t.SetLastTickForTest(Clock::now() - std::chrono::seconds(1));
  t.Tick();
  EXPECT_EQ(t.View(kPlain), "");
  EXPECT_EQ(t.Current(), 0u);
}

}  // namespace
}  // namespace dozurazi::chat
