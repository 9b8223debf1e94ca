#include "render/table.h"

#include <gtest/gtest.h>

namespace dozurazi::render {
namespace {

constexpr auto kPlain = ColorProfile::kNone;

TEST(TableLines, RowsAndSeparators) {
  struct Case {
    std::string_view line;
    bool row;
    bool separator;
  };
  const Case cases[] = {
      {"|a|b|", true, false},   {"|", false, false},      {"a|b", false, false},
      {"|a", false, false},     {"  |x|  ", true, false}, {"|---|:--:|--:|", true, true},
      {" |:--| ", true, true},  {"| : |", true, false},  // no dash
      {"|--x--|", true, false},                          // a letter among the dashes
      {"|---|\r", true, false},  // carriage return: still a row, no separator
      {"||", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isTableRow(c.line), c.row) << c.line;
    EXPECT_EQ(isTableSeparator(c.line), c.separator) << c.line;
  }
}

TEST(SplitTableRow, Cells) {
  using V = std::vector<std::string>;
  EXPECT_EQ(splitTableRow("| a | b |"), (V{"a", "b"}));
  EXPECT_EQ(splitTableRow("|a||b|"), (V{"a", "", "b"}));
  EXPECT_EQ(splitTableRow("a | b"), (V{"a", "b"}));
  EXPECT_EQ(splitTableRow("||"), (V{""}));
}

TEST(ParseSeparatorAlignments, EachForm) {
  EXPECT_EQ(parseSeparatorAlignments({"---", ":--:", "--:", ":--", " : ", ""}),
            (std::vector<std::string>{"left", "center", "right", "left", "center", "left"}));
}

TEST(PadCell, Alignments) {
  EXPECT_EQ(padCell("abc", 6, "center"), " abc  ");
  EXPECT_EQ(padCell("abc", 6, "right"), "   abc");
  EXPECT_EQ(padCell("abc", 6, "left"), "abc   ");
  EXPECT_EQ(padCell("abc", 6, "other"), "abc   ");
  EXPECT_EQ(padCell("abc", 2, "left"), "ab");
  // Counted in display columns: an accent takes one, a wide character two,
  // and one that would straddle the edge leaves a blank.
  EXPECT_EQ(padCell("héllo", 2, "left"), "hé");
  EXPECT_EQ(padCell("名前", 6, "center"), " 名前 ");
  EXPECT_EQ(padCell("名前", 3, "left"), "名 ");
}

TEST(RenderMarkdownTable, WideCharactersKeepTheBarsInLine) {
  const std::vector<std::string_view> table = {"| 名前 | ok |", "|---|---|", "| x | 🚀 |",
                                               "| 東京都 | y |"};
  const std::string grid = renderMarkdownTable(table, 80, kPlain);
  EXPECT_EQ(grid,
            "┌────────┬────┐\n"
            "│ 名前   │ ok │\n"
            "├────────┼────┤\n"
            "│ x      │ 🚀 │\n"
            "│ 東京都 │ y  │\n"
            "└────────┴────┘\n");
  // One column short of the grid's 15: the records instead.
  EXPECT_TRUE(renderMarkdownTable(table, 14, kPlain).starts_with("名前: x\n"));
}

TEST(BorderLine, Positions) {
  EXPECT_EQ(buildBorderLine({1, 2}, "top", kPlain), "┌───┬────┐");
  EXPECT_EQ(buildBorderLine({1, 2}, "middle", kPlain), "├───┼────┤");
  EXPECT_EQ(buildBorderLine({1, 2}, "bottom", kPlain), "└───┴────┘");
  EXPECT_EQ(buildBorderLine({1}, "anything", kPlain), "└───┘");
  EXPECT_EQ(buildBorderLine({1}, "top", ColorProfile::kTrueColor),
            "\x1b[38;2;95;255;210m┌───┐\x1b[0m");
}

TEST(DataLine, HeaderStyleAndMissingCells) {
  EXPECT_EQ(buildDataLine({"a"}, {2, 3}, {"right"}, false, kPlain), "│  a │     │");
  EXPECT_EQ(buildDataLine({"a", "b", "c"}, {1, 1}, {}, false, kPlain), "│ a │ b │");
  // A tab in a header cell stays one column wide, as the column width counted it.
  EXPECT_EQ(buildDataLine({"a\tb"}, {3}, {}, true, kPlain), "│ a\tb │");
  const std::string bar = "\x1b[38;2;95;255;210m│\x1b[0m";
  EXPECT_EQ(buildDataLine({"h"}, {2}, {"left"}, true, ColorProfile::kTrueColor),
            bar + " \x1b[1;38;2;95;255;210mh \x1b[0m " + bar);
}

const std::vector<std::string_view> kTable = {
    "| a | b |", "|---|--:|", "| xyz | hello |", "| 1 |", "| p | q | extra |",
};

TEST(RenderMarkdownTable, GridAtExactWidth) {
  // Column widths 3 and 5: 1 + (3+3) + (5+3) = 15 columns.
  EXPECT_EQ(renderMarkdownTable(kTable, 15, kPlain),
            "┌─────┬───────┐\n"
            "│ a   │     b │\n"
            "├─────┼───────┤\n"
            "│ xyz │ hello │\n"
            "│ 1   │       │\n"
            "│ p   │     q │\n"
            "└─────┴───────┘\n");
}

TEST(RenderMarkdownTable, RecordsWhenOneColumnShort) {
  EXPECT_EQ(renderMarkdownTable(kTable, 14, kPlain),
            "a: xyz\nb: hello\n"
            "─────────────\n"
            "a: 1\nb: \n"
            "─────────────\n"
            "a: p\nb: q\n");
}

TEST(RenderMarkdownTable, HeaderOnlyAndShortInput) {
  EXPECT_EQ(renderMarkdownTable({"|h|", "|-|"}, 80, kPlain), "┌───┐\n│ h │\n├───┤\n└───┘\n");
  EXPECT_EQ(renderMarkdownTable({"|h|", "|-|"}, 4, kPlain), "");  // no records
  EXPECT_EQ(renderMarkdownTable({"|h|"}, 80, kPlain), "|h|\n");
  EXPECT_EQ(renderMarkdownTable({}, 80, kPlain), "\n");
}

TEST(RenderTableVertical, SeparatorLength) {
  std::vector<std::vector<std::string>> rows = {{"1"}, {"2"}};
  EXPECT_EQ(
      renderTableVertical({"k"}, rows, 100, kPlain), "k: 1\n" + [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "─";
        return s;
      }() + "\nk: 2\n");
  std::string rule29;
  for (int i = 0; i < 29; ++i) rule29 += "─";
  EXPECT_EQ(renderTableVertical({"k"}, rows, 30, kPlain), "k: 1\n" + rule29 + "\nk: 2\n");
  EXPECT_EQ(renderTableVertical({"k", "v"}, {{"1"}}, 0, kPlain), "k: 1\nv: \n");
  EXPECT_EQ(renderTableVertical({"k"}, {{"1"}}, 30, ColorProfile::kTrueColor),
            "\x1b[1;38;2;95;255;210mk:\x1b[0m 1\n");
}

}  // namespace
}  // namespace dozurazi::render
