#include "render/markdown.h"

#include <gtest/gtest.h>

#include <thread>

#include "render/text_width.h"

namespace dozurazi::render {
namespace {

constexpr auto kPlain = ColorProfile::kNone;
constexpr auto kTrue = ColorProfile::kTrueColor;

// Exact true-colour sequences of the styles involved.
const std::string kCyanBold = "\x1b[1;38;2;95;255;210m";
const std::string kCyan = "\x1b[38;2;95;255;210m";
const std::string kCode = "\x1b[38;2;95;255;210;48;2;26;27;30m";
const std::string kReset = "\x1b[0m";

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
std::string spaces(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// A section box `width` columns wide around plain one-line rows.
std::string box(int width, const std::vector<std::string>& rows) {
  std::string out = "╭" + repeat("─", width - 2) + "╮\n";
  for (const auto& r : rows) out += "│  " + r + spaces(width - 6 - DisplayWidth(r)) + "  │\n";
  return out + "╰" + repeat("─", width - 2) + "╯\n" + spaces(width) + "\n";
}

std::vector<std::string> lines(std::string_view s) {
  std::vector<std::string> out;
  for (std::string_view l : SplitLines(s)) out.emplace_back(l);
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST(RenderMarkdown, EmptyTextIsEmpty) {
  EXPECT_EQ(RenderMarkdownSimple("", 80, kPlain), "");
  EXPECT_EQ(RenderMarkdownSimple("\n\n", 80, kPlain), "");
}

TEST(RenderMarkdown, SectionBoxWithBlankRowBelow) {
  EXPECT_EQ(RenderMarkdownSimple("## Status\nAll OK", 30, kPlain), box(30, {"Status", "All OK"}));

  const std::string border = "\x1b[38;2;30;32;35m";
  std::string want = border + "╭" + repeat("─", 28) + "╮" + kReset + "\n";
  want += border + "│" + kReset + "  " + kCyanBold + "Status" + kReset + spaces(18) + "  " +
          border + "│" + kReset + "\n";
  want += border + "│" + kReset + "  All " + kCyanBold + "OK" + kReset + spaces(18) + "  " +
          border + "│" + kReset + "\n";
  want += border + "╰" + repeat("─", 28) + "╯" + kReset + "\n" + spaces(30) + "\n";
  EXPECT_EQ(RenderMarkdownSimple("## Status\nAll OK", 30, kTrue), want);
}

TEST(RenderMarkdown, Sections) {
  EXPECT_EQ(RenderMarkdownSimple("intro\n## T\nx", 30, kPlain), "intro\n\n" + box(30, {"T", "x"}));
  // A section runs to the next "## " title; other headings stay inside it.
  EXPECT_EQ(RenderMarkdownSimple("## A\n# big\n### small\n## B", 30, kPlain),
            box(30, {"A", "big", "small"}) + "\n" + box(30, {"B"}));
  // The box is never narrower than 20 columns inside its border.
  EXPECT_EQ(RenderMarkdownSimple("## T", 20, kPlain), box(22, {"T"}));
  // "## " alone: an empty title, no box.
  EXPECT_EQ(RenderMarkdownSimple("## \nhello", 20, kPlain), "hello\n");
  // A title inside a list or quote is a heading, not a box.
  EXPECT_EQ(RenderMarkdownSimple("> ## T", 30, kPlain), "│ T\n");
}

// The constructs a reply uses, drawn without colours.
TEST(RenderMarkdown, Constructs) {
  struct Case {
    std::string_view input;
    std::string_view want;
  };
  const Case cases[] = {
      {"# Title\ntext", "Title\ntext\n"},
      {"Title\n=====\ntext", "Title\ntext\n"},  // setext
      {"### Sub\n\n#tag and #### four", "Sub\n#tag and #### four\n"},
      {"a &amp; b &#35; &copy; &#x41; \\*x\\* \\_y\\_", "a & b # © A *x* _y_\n"},
      {"soft\nbreak and hard  \nbreak\\\nagain", "soft break and hard\nbreak\nagain\n"},
      {"**bold** *it* ~~gone~~ `code`", "bold it gone  code \n"},
      {"3. restart the pod\n4. check", "3. restart the pod\n4. check\n"},
      {"- one\n- two\n  - inner\n    - deeper", "• one\n• two\n  ◦ inner\n    ▪ deeper\n"},
      {"- loose\n\n- list", "• loose\n\n• list\n"},
      {"- [x] done\n- [ ] todo\n1. [x] first", "☑ done\n☐ todo\n\n1. ☑ first\n"},
      {"> quoted\n>\n> > nested", "│ quoted\n│\n│ │ nested\n"},
      {"[docs](https://d.io) and <https://a.io> and www.b.io",
       "docs (https://d.io) and https://a.io and www.b.io\n"},
      {"[ref] here\n\n[ref]: https://r.io \"T\"", "ref (https://r.io) here\n"},
      {"![graph](g.png)", "graph (g.png)\n"},
      // Raw HTML is shown as text, never interpreted.
      {"<b>x</b> <!-- c -->", "<b>x</b> <!-- c -->\n"},
      {"<div>\n*a*\n</div>", "<div>\n*a*\n</div>\n"},
      {"| a | b |\n|---|--:|\n| 1 | 22 |",
       "┌───┬────┐\n│ a │  b │\n├───┼────┤\n│ 1 │ 22 │\n└───┴────┘\n"},
      // A table cell keeps a pipe escaped in it and drops the inline markup.
      {"| k | v |\n|---|---|\n| `a\\|b` | **x** |",
       "┌─────┬───┐\n│ k   │ v │\n├─────┼───┤\n│ a|b │ x │\n└─────┴───┘\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RenderMarkdownSimple(c.input, 80, kPlain), c.want) << c.input;
  // A thematic break is a rule across the text's width.
  EXPECT_EQ(RenderMarkdownSimple("a\n\n---\n\nb", 40, kPlain),
            "a\n\n" + repeat("─", 36) + "\n\nb\n");
}

// Code is drawn as written: no Markdown inside, the language as a label.
TEST(RenderMarkdown, CodeBlocksExactly) {
  const std::string fenced = "```bash\n# comment\n- item\n## not a box\n\tindented *x*\n```";
  EXPECT_EQ(RenderMarkdownSimple(fenced, 80, kPlain),
            "bash\n # comment\n - item\n ## not a box\n     indented *x*\n");
  EXPECT_EQ(RenderMarkdownSimple("text\n\n    indented code\n", 80, kPlain),
            "text\n\n indented code\n");
  // In colour every row has the code colours and the panel's width.
  EXPECT_EQ(RenderMarkdownSimple("```\nab\nabcd\n```", 80, kTrue),
            kCode + " ab   " + kReset + "\n" + kCode + " abcd " + kReset + "\n");
  // A line wider than the room goes on behind a continuation mark.
  const std::string wide = "```\n" + std::string(50, 'x') + "\n```";
  EXPECT_EQ(RenderMarkdownSimple(wide, 40, kPlain),
            " " + std::string(34, 'x') + "\n ↪" + std::string(16, 'x') + "\n");
  // Inside a section the fence stays code, the "## " line included.
  EXPECT_EQ(RenderMarkdownSimple("## T\n```\n## x\n- y\n```", 30, kPlain),
            box(30, {"T", " ## x", " - y"}));
  // While a reply streams, an unclosed fence is already code.
  EXPECT_EQ(RenderMarkdownSimple("```sh\n# step one\n- two", 80, kPlain),
            "sh\n # step one\n - two\n");
}

TEST(RenderMarkdown, InlineColours) {
  const std::string bold = "\x1b[1m", italic = "\x1b[3m", strike = "\x1b[9m";
  struct Case {
    std::string_view input;
    std::string want;
  };
  const Case cases[] = {
      {"a **b** *c* ~~d~~", "a " + bold + "b" + kReset + " " + italic + "c" + kReset + " " +
                                strike + "d" + kReset + "\n"},
      {"run `ls` now", "run " + kCode + " ls " + kReset + " now\n"},
      {"3. x", kCyan + "3. " + kReset + "x\n"},
      {"- x", kCyan + "• " + kReset + "x\n"},
      {"# Big", kCyanBold + "Big" + kReset + "\n"},
      {"### Small", "\x1b[1;38;2;230;230;230mSmall" + kReset + "\n"},
      // Status words: case-sensitive, also inside longer words.
      {"TOKEN ok", "T" + kCyanBold + "OK" + kReset + "EN ok\n"},
      {"🚨RED and ⚠️ WARNING", "\x1b[1;38;2;255;110;110m🚨RED" + kReset +
                                         " and ⚠️ \x1b[1;38;2;255;204;0mWARNING" + kReset +
                                         "\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RenderMarkdownSimple(c.input, 80, kTrue), c.want) << c.input;
}

TEST(RenderMarkdown, LinksAreHyperlinksOnTerminals) {
  const std::string open = "\x1b]8;;https://d.io/a%20b\x1b\\", close = "\x1b]8;;\x1b\\";
  const std::string link = "\x1b[4;38;2;95;255;210m";
  EXPECT_EQ(RenderMarkdownSimple("see [the docs](<https://d.io/a b>)", 80, kTrue),
            "see " + open + link + "the docs" + kReset + close + "\n");
  // A link wrapped over two rows is closed at the end of the first and
  // opened again on the next, so nothing else on screen becomes a link.
  const std::string two = RenderMarkdownSimple("[aaaa bbbb](https://x.io)", 20, kTrue);
  EXPECT_EQ(two, "\x1b]8;;https://x.io\x1b\\" + link + "aaaa bbbb" + kReset + close + "\n");
  const auto rows =
      lines(RenderMarkdownSimple("[" + repeat("word ", 10) + "](https://x.io)", 24, kTrue));
  ASSERT_GT(rows.size(), 1u);
  for (const auto& r : rows) {
    EXPECT_TRUE(r.starts_with("\x1b]8;;https://x.io")) << r;
    EXPECT_TRUE(r.ends_with(close)) << r;
  }
}

// The width of each line, in a box or not, at the widths replies are read at.
TEST(RenderMarkdown, SectionBoxesWrapOnceAtEveryWidth) {
  const std::string body =
      "The deployment rolled back because the readiness probe failed on three pods, "
      "so traffic stayed on the previous ReplicaSet.\n\n"
      "- first check the events of the namespace, then the logs of the pod that failed "
      "its probe, then the image tag that was pushed\n"
      "  1. nested steps keep their indent when they wrap onto a second row as well\n"
      "- 日本語の文章も折り返しで字下げを保ちます 日本語の文章も折り返しで字下げを保ちます\n\n"
      "> a quoted note that is long enough to need a second row at every width we try";
  for (int w = 40; w <= 200; ++w) {
    const auto boxed = lines(RenderMarkdownSimple("## Rollback\n" + body, w, kPlain));
    // The box's rows hold the text exactly as it is laid out unboxed at the
    // box's inner width: the box itself never wraps a line again.
    const auto flat = lines(RenderMarkdownSimple(body, w - 2, kPlain));
    ASSERT_EQ(boxed.size(), flat.size() + 4) << w;  // border, title, border, blank row
    for (size_t i = 0; i < flat.size(); ++i) {
      const std::string& row = boxed[i + 2];
      ASSERT_EQ(DisplayWidth(row), w) << w << ": " << row;
      std::string inner = row.substr(std::string("│  ").size());
      inner.resize(inner.size() - std::string("  │").size());
      while (!inner.empty() && inner.back() == ' ') inner.pop_back();
      std::string want = flat[i];
      while (!want.empty() && want.back() == ' ') want.pop_back();
      ASSERT_EQ(inner, want) << "width " << w;
      EXPECT_LE(DisplayWidth(flat[i]), w - 6) << w;
    }
  }
}

TEST(RenderMarkdown, ListIndentKeptOnWrap) {
  for (int w : {40, 80, 100, 120}) {
    const std::string item = "- " + repeat("alpha beta ", 30) + "\n\n  7. " + repeat("日本語 ", 40);
    const auto rows = lines(RenderMarkdownSimple(item, w, kPlain));
    ASSERT_GT(rows.size(), 3u);
    // Continuation rows start at their item's text: two columns in, five
    // under "7. " (a start number kept), whatever the width of the characters.
    bool nested = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string& r = rows[i];
      EXPECT_LE(DisplayWidth(r), w - 4) << w << ": " << r;
      if (r.empty()) continue;  // the loose item's blank row
      if (r.starts_with("  7. ")) {
        nested = true;
      } else if (i == 0) {
        EXPECT_TRUE(r.starts_with("• alpha")) << r;
      } else {
        const size_t indent = nested ? 5 : 2;
        EXPECT_EQ(r.find_first_not_of(' '), indent) << w << ": " << r;
      }
    }
    EXPECT_TRUE(nested);
  }
}

TEST(RenderMarkdown, WidthFloorOfTwenty) {
  const std::string text =
      "## Title\nsome words that will need wrapping here\n\n| a | b |\n|---|---|\n| 1 | 2 |";
  EXPECT_EQ(RenderMarkdownSimple(text, 10, kPlain), RenderMarkdownSimple(text, 20, kPlain));
  EXPECT_EQ(RenderMarkdownSimple(text, -5, kTrue), RenderMarkdownSimple(text, 20, kTrue));
}

TEST(RenderMarkdown, HostileInputIsContained) {
  // Escape sequences and other controls from the reply never reach the terminal,
  // nor through a character reference or a link address.
  EXPECT_EQ(RenderMarkdownSimple("a\x1b]52;c;aGk=\x07 b\x1b[2J\x01", 80, kPlain),
            "a]52;c;aGk= b[2J\n");
  EXPECT_EQ(RenderMarkdownSimple("x&#27;[2J&#0;&#x9b;&#1114112;", 80, kPlain),
            "x\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\n");
  EXPECT_EQ(RenderMarkdownSimple("[x](a&#27;b)", 80, kTrue),
            "\x1b]8;;a%EF%BF%BDb\x1b\\\x1b[4;38;2;95;255;210mx" + kReset + "\x1b]8;;\x1b\\\n");
  EXPECT_EQ(RenderMarkdownSimple("bad \xff\xfe bytes \xed\xa0\x80", 80, kPlain),
            "bad \xEF\xBF\xBD bytes \xEF\xBF\xBD\n");
  // Nesting without end (quotes, lists) is drawn, not followed to the bottom
  // of the stack.
  for (std::string_view level : {">", "- ", "1. "}) {
    const std::string deep = repeat(level, 100000) + "x";
    const auto rows = lines(RenderMarkdownSimple(deep, 80, kPlain));
    ASSERT_FALSE(rows.empty()) << level;
    EXPECT_TRUE(rows.back().ends_with("x")) << level;
  }
  // A long unbroken word is cut at the width rather than widening the screen.
  const std::string long_word(200, 'x');
  for (const auto& row : lines(RenderMarkdownSimple("## T\n" + long_word, 40, kPlain)))
    EXPECT_EQ(DisplayWidth(row), 40) << row;
}

TEST(RenderMarkdown, OneMegabyteReply) {
  std::string reply;
  while (reply.size() < (1u << 20)) reply += "**bold** *it* `code` RED ok **unclosed `tick\n\n";
  const auto rows = lines(RenderMarkdownSimple(reply, 100, kPlain));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "bold it  code  RED ok **unclosed `tick");
}

TEST(MarkdownRenderer, WidthAndSharedInstance) {
  MarkdownRenderer r;
  EXPECT_EQ(r.Width(), 80);
  r.SetWidth(0);
  r.SetWidth(-3);
  EXPECT_EQ(r.Width(), 80);
  r.SetWidth(30);
  EXPECT_EQ(r.Width(), 30);
  EXPECT_EQ(r.Render("## T\nx", kPlain), box(30, {"T", "x"}));

  // The width set through one use of the shared renderer is the one the
  // next use renders at: there is one instance, not one per call.
  GetMarkdownRenderer().SetWidth(33);
  EXPECT_EQ(GetMarkdownRenderer().Render("## T\nx", kPlain), box(33, {"T", "x"}));
  EXPECT_EQ(RenderMarkdown("## T\nx", 24, kPlain), box(24, {"T", "x"}));
  EXPECT_EQ(GetMarkdownRenderer().Width(), 24);
}

TEST(MarkdownRenderer, ConcurrentCallersAllGetOutput) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        std::string out = RenderMarkdown("## T\nsome **bold** text", 30 + t, kPlain);
        ASSERT_NE(out.find("some bold text"), std::string::npos);
      }
    });
  }
  for (auto& th : threads) th.join();
}

}  // namespace
}  // namespace dozurazi::render
