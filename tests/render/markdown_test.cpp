#include "render/markdown.h"

#include <gtest/gtest.h>

#include <thread>

namespace dozurazi::render {
namespace {

constexpr auto kPlain = ColorProfile::kNone;
constexpr auto kTrue = ColorProfile::kTrueColor;

// Exact true-colour sequences of the styles involved.
const std::string kCyanBold = "\x1b[1;38;2;95;255;210m";
const std::string kCyan = "\x1b[38;2;95;255;210m";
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
  for (const auto& r : rows)
    out += "│  " + r + spaces(width - 6 - static_cast<int>(r.size())) + "  │\n";
  return out + "╰" + repeat("─", width - 2) + "╯\n" + spaces(width) + "\n";
}

TEST(RenderMarkdownSimple, EmptyTextIsEmpty) {
  EXPECT_EQ(RenderMarkdownSimple("", 80, kPlain), "");
  EXPECT_EQ(RenderMarkdownSimple("\n\n", 80, kPlain), "");
}

TEST(RenderMarkdownSimple, SectionBoxWithBlankRowBelow) {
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

TEST(RenderMarkdownSimple, SectionsAndTheUntitledFirstOne) {
  // A leading empty line forms an empty untitled section: "\n" before the box.
  EXPECT_EQ(RenderMarkdownSimple("\n## T\nx", 30, kPlain), "\n" + box(30, {"T", "x"}));
  EXPECT_EQ(RenderMarkdownSimple("intro\n## T\nx", 30, kPlain), "intro\n\n" + box(30, {"T", "x"}));
  // The box is never narrower than 20 columns inside its border.
  EXPECT_EQ(RenderMarkdownSimple("## T", 20, kPlain), box(22, {"T"}));
  EXPECT_EQ(RenderMarkdownSimple("## T", 22, kPlain), box(22, {"T"}));
  // "## " alone: an empty header, no title and no box.
  EXPECT_EQ(RenderMarkdownSimple("## \nhello", 20, kPlain), "hello\n");
  EXPECT_EQ(RenderMarkdownSimple("## ", 20, kPlain), "");
}

TEST(RenderMarkdownSimple, BlankLines) {
  EXPECT_EQ(RenderMarkdownSimple("\n\na\n\n\nb\n\n", 40, kPlain), "a\n\n\nb\n");
}

TEST(RenderMarkdownSimple, LineKinds) {
  struct Case {
    std::string_view input;
    std::string_view want;
  };
  const Case cases[] = {
      {"3. restart the pod", "3. restart the pod\n"},
      {"  3. restart the pod", "  3. restart the pod\n"},  // leading spaces: paragraph
      {"3.restart", "3.restart\n"},
      {"- item", "• item\n"},
      {"* item", "• item\n"},  // a bullet, not italic
      {"# Title", "Title\n"},
      {"### Sub", "Sub\n"},
      {"#tag here", "#tag here\n"},
      {"#### four", "#### four\n"},
      {"| a | b |\nnot a separator", "| a | b |\nnot a separator\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RenderMarkdownSimple(c.input, 80, kPlain), c.want) << c.input;
}

TEST(RenderMarkdownSimple, MarkersAndHeadingsInColour) {
  EXPECT_EQ(RenderMarkdownSimple("3. restart the pod", 80, kTrue),
            kCyan + "3. " + kReset + "restart the pod\n");
  EXPECT_EQ(RenderMarkdownSimple("- x", 80, kTrue), kCyan + "• " + kReset + "x\n");
  EXPECT_EQ(RenderMarkdownSimple("# Big", 80, kTrue), kCyanBold + "Big" + kReset + "\n");
  EXPECT_EQ(RenderMarkdownSimple("### Small", 80, kTrue),
            "\x1b[1;38;2;230;230;230mSmall" + kReset + "\n");
  // Headings are not inline-styled.
  EXPECT_EQ(RenderMarkdownSimple("# **x**", 80, kTrue), kCyanBold + "**x**" + kReset + "\n");
}

TEST(RenderMarkdownSimple, WrapsItemsWithHangingIndent) {
  // Width 20: items wrap to 14 columns, paragraphs to 16.
  EXPECT_EQ(RenderMarkdownSimple("1. alpha beta gamma delta", 20, kPlain),
            "1. alpha beta\n   gamma delta\n");
  EXPECT_EQ(RenderMarkdownSimple("- alpha beta gamma delta", 20, kPlain),
            "• alpha beta\n  gamma delta\n");
  EXPECT_EQ(RenderMarkdownSimple("alpha beta gamma delta", 20, kPlain),
            "alpha beta gamma\ndelta\n");
}

TEST(RenderMarkdownSimple, WidthFloorOfTwenty) {
  const std::string text =
      "## Title\nsome words that will need wrapping here\n| a | b |\n|---|---|\n| 1 | 2 |";
  EXPECT_EQ(RenderMarkdownSimple(text, 10, kPlain), RenderMarkdownSimple(text, 20, kPlain));
  EXPECT_EQ(RenderMarkdownSimple(text, -5, kTrue), RenderMarkdownSimple(text, 20, kTrue));
}

TEST(RenderMarkdownSimple, TableInTheFlow) {
  EXPECT_EQ(RenderMarkdownSimple("before\n| a | b |\n|---|:-:|\n| x | y |\nafter", 80, kPlain),
            "before\n"
            "┌───┬───┐\n"
            "│ a │ b │\n"
            "├───┼───┤\n"
            "│ x │ y │\n"
            "└───┴───┘\n"
            "after\n");
}

TEST(RenderInlineStyles, Spans) {
  struct Case {
    std::string_view input;
    std::string want;
  };
  const std::string bold = "\x1b[1m", italic = "\x1b[3m";
  const std::string code = "\x1b[38;2;95;255;210;48;2;26;27;30m";
  const Case cases[] = {
      {"a **b** c", "a " + bold + "b" + kReset + " c"},
      {"a *b* c", "a " + italic + "b" + kReset + " c"},
      {"**b** *i*", bold + "b" + kReset + " " + italic + "i" + kReset},
      {"*a* *b*", italic + "a" + kReset + " *b*"},  // the space belongs to the first match
      {"*a*  *b*", italic + "a" + kReset + "  " + italic + "b" + kReset},
      {"run `ls` now", "run " + code + " ls " + kReset + " now"},
      {"`x", "`x"},
      {"**open", "**open"},
      {"a*b", "a*b"},
      {"TOKEN ok", "T" + kCyanBold + "OK" + kReset + "EN ok"},
      {"🚨RED and ⚠️ WARNING", "\x1b[1;38;2;255;110;110m🚨RED" + kReset +
                                         " and ⚠️ \x1b[1;38;2;255;204;0mWARNING" + kReset},
      {"✅HEALTHY", kCyanBold + "✅HEALTHY" + kReset},
  };
  for (const auto& c : cases) EXPECT_EQ(renderInlineStyles(c.input, kTrue), c.want) << c.input;
}

TEST(RenderInlineStyles, PlainProfileKeepsCodePadding) {
  EXPECT_EQ(renderInlineStyles("run `ls` now and **b** *i*", kPlain), "run  ls  now and b i");
  // A status word inside a code span is coloured too (its reset ends the span's colours).
  EXPECT_EQ(renderInlineStyles("`OK`", kTrue),
            "\x1b[38;2;95;255;210;48;2;26;27;30m " + kCyanBold + "OK" + kReset + " " + kReset);
}

TEST(RenderMarkdownSimple, HostileInputIsContained) {
  // Escape sequences and other controls from the reply never reach the terminal.
  EXPECT_EQ(RenderMarkdownSimple("a\x1b]52;c;aGk=\x07 b\x1b[2J\x01", 80, kPlain),
            "a]52;c;aGk= b[2J\n");
  EXPECT_EQ(RenderMarkdownSimple("bad \xff\xfe bytes \xed\xa0\x80", 80, kPlain),
            "bad \xEF\xBF\xBD bytes \xEF\xBF\xBD\n");
  // Unclosed markup and a long unbroken line pass through.
  std::string long_line(200000, 'x');
  EXPECT_EQ(RenderMarkdownSimple("**" + long_line + " `" + long_line, 80, kPlain),
            "**" + long_line + "\n`" + long_line + "\n");
}

TEST(RenderMarkdownSimple, OneMegabyteReply) {
  std::string reply, want;
  while (reply.size() < (1u << 20)) {
    reply += "**bold** *it* `code` RED ok **unclosed `tick\n";
    want += "bold it  code  RED ok **unclosed `tick\n";
  }
  EXPECT_EQ(RenderMarkdownSimple(reply, 100, kPlain), want);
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

  EXPECT_EQ(&GetMarkdownRenderer(), &GetMarkdownRenderer());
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
