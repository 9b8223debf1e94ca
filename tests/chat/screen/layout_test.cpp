#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "chat/screen/view/layout.h"
#include "chat/screen/view/scrollbar.h"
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
  m.view.width = width;
  m.view.height = height;
  m.view.ready = true;
  m.view.viewport = tui::Viewport(width, 5);
  m.view.cachedHeader = "HEADER";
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
  m.view.quitting = true;
  EXPECT_EQ(RenderScreen(m, kPlain), "");
}

TEST(ScreenTest, StacksHeaderTranscriptDividerLinkStatusAndInput) {
  Model m = readyModel(50, 24);
  m.view.viewport.SetContent("one\ntwo");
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

  m.turn.streaming = true;
  m.thread.threadURL = "https://example.test/t/1\x1b[2J";
  m.view.viewport.SetContent("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  m.view.viewport.GotoBottom();
  std::string busy = RenderScreen(m, kPlain);
  rows = lines(busy);
  // The spinner stands in the status bar; the transcript keeps its rows.
  EXPECT_EQ(trimRight(rows[1].substr(0, rows[1].find("│"))), "6");
  EXPECT_TRUE(rows[1].ends_with(" │")) << rows[1];  // a space column, then the track
  EXPECT_TRUE(rows[5].ends_with(" ┃")) << rows[5];
  EXPECT_EQ(rows[6], FormatDivider(50, kPlain));
  // An address with a control character is shown neutralised and not linked.
  EXPECT_EQ(rows[7], "View in browser: https://example.test/t/1[2J");
  EXPECT_EQ(rows[8], "⣾ Processing...  •  Esc cancel");
}

TEST(ScreenTest, TheThreadLinkCarriesTheWholeAddressHoweverNarrowTheScreen) {
  const std::string url = "https://app.example/t/" + std::string(80, 'a') + "?tab=overview";
  const std::string link = FormatThreadLink(url, 40, kPlain);
  // One OSC 8 hyperlink with the whole address, and a visible text that fits.
  EXPECT_EQ(count(link, "\x1b]8;;"), 2u);
  EXPECT_TRUE(link.starts_with("\x1b]8;;" + url + "\x1b\\")) << link;
  EXPECT_TRUE(link.ends_with("\x1b]8;;\x1b\\"));
  EXPECT_EQ(render::DisplayWidth(link), 40);
  EXPECT_TRUE(render::StripEscapes(link).ends_with("…"));
  // Short enough: shown whole. Not http(s): text only.
  EXPECT_EQ(render::StripEscapes(FormatThreadLink("https://a.example/t", 80, kPlain)),
            "View in browser: https://a.example/t");
  for (std::string_view bad : {"javascript:alert(1)", "file:///etc/passwd", "https://a b"}) {
    EXPECT_EQ(FormatThreadLink(bad, 80, kPlain).find("\x1b]8"), std::string::npos) << bad;
  }
}

TEST(ScreenTest, TranscriptGivesUpRowsSoTheHeaderStaysOnScreen) {
  // The transcript was sized for a screen without the link row.
  Model m = readyModel(50, 17);  // the input box takes 8 rows here
  m.view.viewport = tui::Viewport(50, 8);
  m.view.viewport.SetContent("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  m.view.viewport.GotoBottom();
  m.turn.streaming = true;
  m.thread.threadURL = "https://example.test/t/1";
  auto rows = lines(RenderScreen(m, kPlain));
  EXPECT_EQ(rows[0], "HEADER");
  EXPECT_EQ(rows.size(), 17u);
  // Five rows are left for the transcript: the newest ones, 6 to 10.
  EXPECT_TRUE(rows[1].starts_with("6 ")) << rows[1];
  EXPECT_TRUE(rows[5].starts_with("10 ")) << rows[5];
}

TEST(StatusBarTest, HintsByMode) {
  Model m = readyModel();
  EXPECT_EQ(renderStatusBar(m, kPlain), "Tab scroll");
  m.view.cmdHistory.Add("hello");
  EXPECT_EQ(renderStatusBar(m, kPlain), "Tab scroll  •  ↑↓ history");
  m.view.focusViewport = true;
  EXPECT_EQ(renderStatusBar(m, kPlain),
            "SCROLL  •  j/k line  •  u/d page  •  g/G top/bottom  •  y copy  •  o output  •  "
            "Esc back");
  m.view.focusViewport = false;
  m.turn.streaming = true;
  EXPECT_EQ(renderStatusBar(m, kPlain), "⣾ Processing...  •  Esc cancel");
  // A reader who scrolled away is told that the reply goes on below.
  m.view.userScrolledAway = true;
  m.turn.sendQueued = true;
  EXPECT_EQ(renderStatusBar(m, kPlain),
            "⣾ Processing...  •  Esc cancel  •  ↵ queued: sent when the reply ends  •  ↓ new "
            "text below");
  m.session.checkingLogin = true;
  EXPECT_TRUE(renderStatusBar(m, kPlain).starts_with("Checking your login…  •  ⣾"));
  m.view.statusNotice = "Press Esc again to leave";
  EXPECT_EQ(renderStatusBar(m, kPlain), "Press Esc again to leave");
}

TEST(TranscriptTest, MessagesThenTurnToolsLabelStreamAndError) {
  Model m = readyModel(30);  // laid out for 26 columns: narrow screens wrap
  Message user;
  user.Role = MessageRole::kUser;
  user.Content = "**not markdown**";
  m.thread.messages.push_back(user);
  m.thread.messages.push_back(assistant("A reply of **some** length."));
  m.turn.streaming = true;
  auto done = std::make_shared<ToolStatus>();
  done->Tool = "search_logs";
  done->Status = ToolState::kDone;
  m.turn.currentTurnTools.push_back(done);
  m.turn.currentTool = std::make_shared<ToolStatus>();
  m.turn.currentTool->Tool = "query_metrics";
  m.turn.currentTool->Status = ToolState::kRunning;
  m.turn.streamState.Start();
  m.turn.streamState.Append("partial reply so far");
  m.turn.err = core::Error("connection refused");

  const auto now = Clock::now();
  std::string t = renderMessages(m, kPlain, now);
  std::string expected = FormatUserLabel(user.Timestamp, kPlain) + "\n" +
                         render::userMessageStyle.Render("**not markdown**", kPlain) + "\n\n" +
                         "\n" + FormatAssistantLabel(m.thread.messages[1].Timestamp, kPlain) +
                         "\n" + render::RenderMarkdown("A reply of **some** length.", 26, kPlain) +
                         "✓ search_logs\n⚙ query_metrics\n\n" + FormatAssistantLabel(now, kPlain) +
                         " \n" + m.turn.streamState.RenderStreamingContent(26, kPlain) + "\n" +
                         render::FormatError("connection refused", kPlain, 26) + "\n";
  EXPECT_EQ(t, expected);
  EXPECT_EQ(m.thread.messages[1].renderedWidth, 26);
  EXPECT_TRUE(m.thread.messages[0].rendered.empty());  // user messages are never cached
}

TEST(TranscriptTest, AnEmptyChatShowsTheFirstHintsUntilTheFirstMessage) {
  Model m = readyModel(80);
  const std::string empty = renderMessages(m, kPlain);
  for (std::string_view hint : {"/help", "Esc twice", "y, copies"}) {
    EXPECT_NE(empty.find(hint), std::string::npos) << hint;
  }
  m.thread.messages.push_back(assistant("a reply"));
  EXPECT_EQ(renderMessages(m, kPlain).find("/help"), std::string::npos);
}

TEST(TranscriptTest, AssistantRenderingIsCachedPerWidth) {
  Model m = readyModel(100);
  m.thread.messages.push_back(assistant("first reply"));
  std::string first = renderMessages(m, kPlain);
  m.thread.messages[0].rendered = "CACHED";  // a second draw at the same width comes from here
  EXPECT_EQ(renderMessages(m, kPlain), "CACHED");
  m.view.width = 60;
  EXPECT_EQ(renderMessages(m, kPlain), first);  // another width: rendered again
  EXPECT_EQ(m.thread.messages[0].renderedWidth, 56);
  invalidateMessageCache(m);
  EXPECT_EQ(m.thread.messages[0].rendered, "");
  EXPECT_EQ(m.thread.messages[0].renderedWidth, 0);
}

TEST(TranscriptTest, ToolsOfAStoredReplyStandAboveItsLabel) {
  Model m = readyModel();
  Message reply = assistant("done");
  auto tool = std::make_shared<ToolStatus>();
  tool->Tool = "search_logs";
  tool->Status = ToolState::kError;
  reply.Tools.push_back(tool);
  m.thread.messages.push_back(reply);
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
                                     const tool_context::LocalToolContext* ctx,
                                     int64_t height = kRoomyHeight) {
    ToolProbe none{[](std::string_view) { return false; }, [] { return std::nullopt; }};
    std::string header = FormatFullHeader(account, 60, tools, ctx, kPlain, none, version_, height);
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
  // A short terminal: no blank lines, the account beside the title.
  EXPECT_EQ(infoLines("Acme", {}, &ctx, 24),
            (std::vector<std::string>{"VEXlar AI CLI (v1.2.3-abc)   Account: Acme", "shell: zsh"}));
}

TEST_F(HeaderTest, DefaultsToDevAndNoTrailingNewline) {
  ToolProbe none{[](std::string_view) { return false; }, [] { return std::nullopt; }};
  std::string header = FormatFullHeader("", 80, {}, nullptr, kPlain, none);
  EXPECT_NE(header.find("(vdev-unknown)"), std::string::npos);
  EXPECT_NE(header.back(), '\n');
  EXPECT_EQ(count(header, "\n"), 3u);  // three logo rows, then the divider
}

TEST_F(HeaderTest, ANarrowHeaderFoldsInsteadOfCutting) {
  ToolProbe none{[](std::string_view) { return false; }, [] { return std::nullopt; }};
  SetVersionInfo("12.34.5", "abcdef0123");
  tool_context::LocalToolContext ctx;
  ctx.OS.Shell = "zsh";
  ctx.OS.CWD = "/home/someone/projects/checkout-service";
  for (int64_t width : {20, 40, 80}) {
    std::string header =
        FormatFullHeader("Acme Corporation", width, {}, &ctx, kPlain, none, version_, 24);
    SCOPED_TRACE(header);
    for (const std::string& row : lines(header)) EXPECT_LE(render::DisplayWidth(row), width);
    EXPECT_NE(header.find("(v12.34.5-abcdef0)"), std::string::npos);
    EXPECT_NE(header.find("Acme"), std::string::npos);
  }
  // A short screen: the header keeps to a quarter of it, the title first.
  std::string header =
      FormatFullHeader("Acme Corporation", 30, {}, &ctx, kPlain, none, version_, 14);
  EXPECT_LE(count(header, "\n"), 3u) << header;
  // Folded, never cut: the version may break across rows, but all of it is there.
  std::erase(header, '\n');
  EXPECT_NE(header.find("(v12.34.5-abcdef0)"), std::string::npos) << header;
}

}  // namespace
}  // namespace dozurazi::chat

namespace dozurazi::chat {
namespace {

// A service or gateway that echoes the token in its error body: the error
// box shows the rest of the text, not the token.
TEST(TranscriptTest, AnEchoedTokenNeverShowsInTheErrorBox) {
  Model m;
  m.view.width = 100;
  m.session.client = std::make_shared<const client::Client>(
      client::NewClient("https://api.example.com", "vxl_chat_token_0123456789"));
  m.turn.err =
      core::Error("starting chat: unexpected status 401: bad token VXL_CHAT_TOKEN_0123456789");
  std::string t = renderMessages(m, ColorProfile::kNone, Clock::now());
  EXPECT_EQ(t.find("0123456789"), std::string::npos) << t;
  EXPECT_NE(t.find("[redacted]"), std::string::npos) << t;
}

}  // namespace
}  // namespace dozurazi::chat
