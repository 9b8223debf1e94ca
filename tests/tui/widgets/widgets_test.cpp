#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/clipboard_write.h"
#include "tui/widgets/spinner.h"
#include "tui/widgets/viewport.h"

namespace dozurazi::tui {
namespace {

TEST(ViewportTest, ScrollingStaysWithinContent) {
  enum Op { kDown, kUp, kHalfDown, kHalfUp, kTop, kBottom };
  struct Case {
    int lines;
    int height;
    std::vector<Op> ops;
    int offset;
    bool at_bottom;
    bool near_bottom;  // at most 2 lines below the view
  };
  const Case cases[] = {
      {20, 5, {}, 0, false, false},
      {20, 5, {kDown, kDown}, 2, false, false},
      {20, 5, {kBottom}, 15, true, true},
      {20, 5, {kBottom, kDown}, 15, true, true},
      {20, 5, {kUp}, 0, false, false},
      {20, 5, {kHalfDown, kHalfDown}, 4, false, false},
      {20, 5, {kBottom, kHalfUp}, 13, false, true},
      {20, 5, {kBottom, kTop}, 0, false, false},
      {20, 1, {kHalfDown}, 1, false, false},               // a one-row view still moves
      {3, 5, {kDown, kBottom, kHalfDown}, 0, true, true},  // shorter than the view
  };
  for (const Case& c : cases) {
    Viewport view(10, c.height);
    std::string content;
    for (int i = 0; i < c.lines; ++i) content += (i ? "\n" : "") + std::to_string(i);
    view.SetContent(content);
    for (Op op : c.ops) {
      switch (op) {
        case kDown:
          view.LineDown();
          break;
        case kUp:
          view.LineUp();
          break;
        case kHalfDown:
          view.HalfViewDown();
          break;
        case kHalfUp:
          view.HalfViewUp();
          break;
        case kTop:
          view.GotoTop();
          break;
        case kBottom:
          view.GotoBottom();
          break;
      }
    }
    EXPECT_EQ(view.YOffset(), c.offset) << c.lines << "/" << c.height;
    EXPECT_EQ(view.AtBottom(), c.at_bottom) << c.lines << "/" << c.height;
    EXPECT_EQ(view.NearBottom(2), c.near_bottom) << c.lines << "/" << c.height;
  }
}

TEST(ViewportTest, ViewHasExactlyHeightRowsCutToWidth) {
  Viewport view(4, 3);
  view.SetContent("abcdef\nxy");
  EXPECT_EQ(view.View(), "abcd\nxy\n");
  view.SetContent(std::string(10, '\n'));
  view.GotoBottom();
  view.SetContent("one");  // shorter content pulls the offset back
  EXPECT_EQ(view.YOffset(), 0);
  EXPECT_EQ(view.View(), "one\n\n");
}

TEST(ViewportTest, BlocksReadAsTheirConcatenation) {
  auto block = [](const char* text) { return std::make_shared<const std::string>(text); };
  // Lines inside one block, across two and three blocks, empty blocks, and
  // texts that end with and without a line feed.
  const std::vector<std::vector<const char*>> cases = {
      {"a\nb", "c\nd\n"}, {"ab", "", "cd", "e\nf"}, {"\n", "\n", "x"}, {"", ""}, {"one\ntwo\n"}};
  for (const auto& texts : cases) {
    std::vector<std::shared_ptr<const std::string>> blocks;
    std::string whole;
    for (const char* text : texts) {
      blocks.push_back(block(text));
      whole += text;
    }
    Viewport shared(20, 10), copied(20, 10);
    shared.SetContent(blocks);
    copied.SetContent(whole);
    SCOPED_TRACE(whole);
    EXPECT_EQ(shared.TotalLineCount(), copied.TotalLineCount());
    EXPECT_EQ(shared.View(), copied.View());
  }
  // The view holds the blocks themselves.
  auto held = block("kept\n");
  Viewport view(20, 2);
  view.SetContent({held});
  EXPECT_EQ(held.use_count(), 2);
}

TEST(SpinnerTest, AdvancesOnlyOnItsOwnTicks) {
  Spinner spinner = Spinner::Dot();
  Spinner other = Spinner::Dot();
  EXPECT_EQ(spinner.View(), "⣾ ");
  Cmd tick = spinner.Tick();
  ASSERT_EQ(tick.node()->kind, detail::CmdNode::Kind::kTick);
  EXPECT_EQ(tick.node()->delay, std::chrono::milliseconds(100));
  Msg msg = tick.node()->tick(Clock::now());

  EXPECT_FALSE(other.Update(msg));
  EXPECT_EQ(other.frame(), 0u);
  EXPECT_TRUE(spinner.Update(msg));
  EXPECT_EQ(spinner.View(), "⣽ ");
  EXPECT_FALSE(spinner.Update(msg));  // that tick was used: no double speed
  for (int i = 0; i < 7; ++i) spinner.Update(spinner.Tick().node()->tick(Clock::now()));
  EXPECT_EQ(spinner.frame(), 0u);
}

TEST(ClipboardTest, SequenceCarriesTheTextInBase64) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"**hi**\n", "KipoaSoqCg=="},
      {"\xc3\xa9\x1b", "w6kb"},  // any byte, escapes included, travels encoded
  };
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(ClipboardSequence(text), "\x1b]52;c;" + encoded + "\a") << text;
  }
}

}  // namespace
}  // namespace dozurazi::tui
