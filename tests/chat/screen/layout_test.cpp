#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "chat/screen/layout.h"
#include "chat/screen/scrollbar.h"
#include "render/error_box.h"
#include "render/logo.h"
#include "render/markdown.h"
#include "render/text_width.h"
#include "render/theme.h"

namespace dozurazi::chat {
namespace {

using render::ColorProfile;
constexpr auto kPlain = ColorProfile::kNone;

size_t count(std::string_view s, std::string_view what) {
  size_t n = 0;
  for (size_t pos = s.find(what); pos != std::string_view::npos; pos = s.find(what, pos + 1)) ++n;
  return n;
}

std::vector<std::string> lines(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\n') {
      out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A model as it stands after the first window size of W x H.
Model readyModel(int width = 80, int height = 24) {
  Model m;
  m.width = width;
  m.height = height;
  m.ready = true;
  m.viewport = tui::Viewport(width, 5);
  m.cachedHeader = "HEADER";
  return m;
}

Message assistant(std::string content) {
  Message msg;
  msg.Role = MessageRole::kAssistant;
  msg.Content = std::move(content);
  msg.Timestamp = Clock::now();
  return msg;
}

TEST(ScrollbarTest, ThumbSizeAndPlace) {
  struct Case {
    int64_t h, total, offset;
    std::string rows;  // one letter per row: T thumb, t track
  };
  const Case cases[] = {
      {10, 100, 0, "Tttttttttt"},
      {10, 100, 90, "tttttttttT"},
      {10, 15, 5, "ttttTTTTTT"},
      {3, 4, 1, "tTT"},
  };
  for (const auto& c : cases) {
    std::string expected;
    for (char r : c.rows) {
      if (!expected.empty()) expected += "\n";
      expected += r == 'T' ? "┃" : "│";
    }
    EXPECT_EQ(RenderScrollbar(c.h, c.total, c.offset, kPlain), expected)
        << c.h << " " << c.total << " " << c.offset;
  }
  EXPECT_EQ(RenderScrollbar(10, 10, 0, kPlain), "");
  EXPECT_EQ(RenderScrollbar(0, 10, 0, kPlain), "");  // a view with no rows
}

TEST(ScreenTest, BeforeTheFirstSizeAndAfterQuitting) {
  Model m;
  EXPECT_EQ(RenderScreen(m, kPlain), "Initializing...");
  m = readyModel();
  m.quitting = true;
  EXPECT_EQ(RenderScreen(m, kPlain), "");
}

TEST(ScreenTest, StacksHeaderTranscriptDividerLinkStatusAndInput) {
  Model m = readyModel(50, 24);
  m.viewport.SetContent("one\ntwo");
  std::string idle = RenderScreen(m, kPlain);
  auto rows = lines(idle);
  EXPECT_EQ(rows[0], "HEADER");
  EXPECT_EQ(trimRight(rows[1]), "one");  // fits: no scrollbar column
  EXPECT_EQ(rows[1].find("│"), std::string::npos);
  EXPECT_EQ(rows[6], FormatDivider(50, kPlain));
  EXPECT_EQ(rows[7], "Tab scroll");
  EXPECT_TRUE(rows[8].starts_with("> ╭")) << rows[8];
  EXPECT_TRUE(rows[9].starts_with("│")) << rows[9];
  EXPECT_EQ(idle.back() == '\n', false);

  m.streaming = true;
  m.threadURL = "https://example.test/t/1\x1b[2J";
  m.viewport.SetContent("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  m.viewport.GotoBottom();
  std::string busy = RenderScreen(m, kPlain);
  rows = lines(busy);
  EXPECT_TRUE(rows[1].ends_with(" Processing...")) << rows[1];
  EXPECT_EQ(trimRight(rows[2].substr(0, rows[2].find("│"))), "6");
  EXPECT_TRUE(rows[2].ends_with(" │")) << rows[2];  // a space column, then the track
  EXPECT_TRUE(rows[6].ends_with(" ┃")) << rows[6];
  EXPECT_EQ(trimRight(rows[8]), "");  // the link stands two blank rows below the divider
  EXPECT_EQ(trimRight(rows[9]), "");
  EXPECT_EQ(rows[10], "View in browser: https://example.test/t/1[2J");
  EXPECT_EQ(rows[11], "Esc cancel");
}

TEST(ScreenTest, TranscriptGivesUpRowsSoTheHeaderStaysOnScreen) {
  // The transcript was sized for a screen without the spinner and link rows.
  Model m = readyModel(50, 20);
  m.viewport = tui::Viewport(50, 8);
  m.viewport.SetContent("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  m.viewport.GotoBottom();
  m.streaming = true;
  m.threadURL = "https://example.test/t/1";
  auto rows = lines(RenderScreen(m, kPlain));
  EXPECT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0], "HEADER");
  // Five rows are left for the transcript: the newest ones, 6 to 10.
  EXPECT_TRUE(rows[2].starts_with("6 ")) << rows[2];
  EXPECT_TRUE(rows[6].starts_with("10 ")) << rows[6];
}

TEST(StatusBarTest, HintsByMode) {
  Model m = readyModel();
  EXPECT_EQ(renderStatusBar(m, kPlain), "Tab scroll");
  m.cmdHistory.Add("hello");
  EXPECT_EQ(renderStatusBar(m, kPlain), "Tab scroll  •  ↑↓ history");
  m.focusViewport = true;
  EXPECT_EQ(renderStatusBar(m, kPlain),
            "SCROLL  •  j/k line  •  u/d page  •  g/G top/bottom  •  Tab/Esc back to input");
  m.streaming = true;
  EXPECT_EQ(renderStatusBar(m, kPlain), "Esc cancel");
}

TEST(TranscriptTest, MessagesThenTurnToolsLabelStreamAndError) {
  Model m = readyModel(30);  // laid out for 40 columns all the same
  Message user;
  user.Role = MessageRole::kUser;
  user.Content = "**not markdown**";
  m.messages.push_back(user);
  m.messages.push_back(assistant("A reply of **some** length."));
  m.streaming = true;
  auto done = std::make_shared<ToolStatus>();
  done->Tool = "search_logs";
  done->Status = ToolState::kDone;
  m.currentTurnTools.push_back(done);
  m.currentTool = std::make_shared<ToolStatus>();
  m.currentTool->Tool = "query_metrics";
  m.currentTool->Status = ToolState::kRunning;
  m.streamState.Start();
  m.streamState.Append("partial reply so far");
  m.err = core::Error("connection refused");

  const auto now = Clock::now();
  std::string t = renderMessages(m, kPlain, now);
  std::string expected = FormatUserLabel(user.Timestamp, kPlain) + "\n" +
                         render::userMessageStyle.Render("**not markdown**", kPlain) + "\n\n" +
                         "\n" + FormatAssistantLabel(m.messages[1].Timestamp, kPlain) + "\n" +
                         render::RenderMarkdown("A reply of **some** length.", 40, kPlain) +
                         "✓ search_logs\n⚙ query_metrics\n\n" + FormatAssistantLabel(now, kPlain) +
                         " \n" + m.streamState.RenderStreamingContent(40, kPlain) + "\n" +
                         render::FormatError("connection refused", kPlain, 40) + "\n";
  EXPECT_EQ(t, expected);
  EXPECT_EQ(m.messages[1].renderedWidth, 40);
  EXPECT_TRUE(m.messages[0].rendered.empty());  // user messages are never cached
}

TEST(TranscriptTest, AssistantRenderingIsCachedPerWidth) {
  Model m = readyModel(100);
  m.messages.push_back(assistant("first reply"));
  std::string first = renderMessages(m, kPlain);
  m.messages[0].rendered = "CACHED";  // a second draw at the same width comes from here
  EXPECT_EQ(renderMessages(m, kPlain), "CACHED");
  m.width = 60;
  EXPECT_EQ(renderMessages(m, kPlain), first);  // another width: rendered again
  EXPECT_EQ(m.messages[0].renderedWidth, 56);
  invalidateMessageCache(m);
  EXPECT_EQ(m.messages[0].rendered, "");
  EXPECT_EQ(m.messages[0].renderedWidth, 0);
}

TEST(TranscriptTest, ToolsOfAStoredReplyStandAboveItsLabel) {
  Model m = readyModel();
  Message reply = assistant("done");
  auto tool = std::make_shared<ToolStatus>();
  tool->Tool = "search_logs";
  tool->Status = ToolState::kError;
  reply.Tools.push_back(tool);
  m.messages.push_back(reply);
  EXPECT_TRUE(renderMessages(m, kPlain).starts_with("✗ search_logs\n\nVEXlar AI ["));
}

TEST(LabelTest, TimeOfDayInLocalTime) {
  std::tm local{};
  local.tm_year = 124;
  local.tm_mon = 0;
  local.tm_mday = 2;
  local.tm_hour = 7;
  local.tm_min = 5;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  auto t = Clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(FormatUserLabel(t, kPlain), "You [07:05:09]");
  EXPECT_EQ(FormatAssistantLabel(t, kPlain), "VEXlar AI [07:05:09]");
  EXPECT_EQ(FormatDivider(3, kPlain), "───");
  EXPECT_EQ(FormatDivider(0, kPlain), "");
}

class HeaderTest : public ::testing::Test {
 protected:
  void TearDown() override { SetVersionInfo("dev", "unknown"); }
  // The version the front end hands the header.
  void SetVersionInfo(std::string version, std::string commit) {
    version_ = {std::move(version), std::move(commit)};
  }
  // The information block's lines, trimmed, without the logo column.
  std::vector<std::string> infoLines(std::string_view account,
                                     const std::vector<std::string>& tools,
                                     const tool_context::LocalToolContext* ctx) {
    ToolProbe none{[](std::string_view) { return false; }, [] { return std::nullopt; }};
    std::string header = FormatFullHeader(account, 60, tools, ctx, kPlain, none, version_);
    auto logo = lines(render::FormatLogoTUI(kPlain));
    std::vector<std::string> out;
    auto rows = lines(header);
    EXPECT_EQ(rows.back(), FormatDivider(60, kPlain));
    rows.pop_back();
    for (std::string row : rows) {
      for (const auto& l : logo) {
        if (row.starts_with(l)) row = row.substr(l.size());
      }
      row = trimRight(row);
      out.push_back(row.substr(std::min(row.size(), row.find_first_not_of(' '))));
    }
    while (!out.empty() && out.front().empty()) out.erase(out.begin());
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }

  VersionInfo version_;
};

TEST_F(HeaderTest, TitleVersionAccountAndToolsLine) {
  SetVersionInfo("1.2.3", "abcdef0123");
  tool_context::LocalToolContext ctx;
  ctx.OS.Shell = "zsh";
  EXPECT_EQ(infoLines("Acme", {}, &ctx),
            (std::vector<std::string>{"VEXlar AI CLI (v1.2.3-abcdef0)", "", "Account: Acme", "",
                                      "shell: zsh"}));
  SetVersionInfo("1.2.3", "abc");
  EXPECT_EQ(infoLines("", {}, &ctx),
            (std::vector<std::string>{"VEXlar AI CLI (v1.2.3-abc)", "", "shell: zsh"}));
  EXPECT_EQ(infoLines("", {}, nullptr), (std::vector<std::string>{"VEXlar AI CLI (v1.2.3-abc)"}));
}

TEST_F(HeaderTest, DefaultsToDevAndNoTrailingNewline) {
  ToolProbe none{[](std::string_view) { return false; }, [] { return std::nullopt; }};
  std::string header = FormatFullHeader("", 20, {}, nullptr, kPlain, none);
  EXPECT_NE(header.find("(vdev-unknown)"), std::string::npos);
  EXPECT_NE(header.back(), '\n');
  EXPECT_EQ(count(header, "\n"), 3u);  // three logo rows, then the divider
}

}  // namespace
}  // namespace dozurazi::chat

namespace dozurazi::chat {
namespace {

// A service or gateway that echoes the token in its error body: the error
// box shows the rest of the text, not the token.
TEST(TranscriptTest, AnEchoedTokenNeverShowsInTheErrorBox) {
  Model m;
  m.client = std::make_shared<const client::Client>(
      client::NewClient("https://api.example.com", "vxl_chat_token_0123456789"));
  m.err = core::Error("starting chat: unexpected status 401: bad token VXL_CHAT_TOKEN_0123456789");
  std::string t = renderMessages(m, ColorProfile::kNone, Clock::now());
  EXPECT_EQ(t.find("0123456789"), std::string::npos) << t;
  EXPECT_NE(t.find("[redacted]"), std::string::npos) << t;
}

}  // namespace
}  // namespace dozurazi::chat
