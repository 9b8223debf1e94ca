#include "tui/runtime/renderer.h"

#include <gtest/gtest.h>

#include <set>

#include "tui/runtime/fake_terminal.h"
#include "tui/runtime/text_width.h"

namespace dozurazi::tui {
namespace {

using Lines = std::vector<std::string>;

Lines Padded(Lines lines, size_t height) {
  lines.resize(height);
  return lines;
}

TEST(RendererTest, FramesShowOnlyTheCurrentViewAndWriteOnlyChangedRows) {
  testing::FakeTerminal term(10, 5);
  Renderer renderer(term, 10, 5);

  struct Frame {
    std::string view;
    Lines screen;
    std::set<int> touched;
  };
  const Frame frames[] = {
      {"one\ntwo\nthree", {"one", "two", "three"}, {0, 1, 2}},
      {"one\n2\nthree", {"one", "2", "three"}, {1}},               // only the changed row
      {"one\n2\nthree", {"one", "2", "three"}, {}},                // same view: nothing written
      {"one", {"one"}, {}},                                        // shrinking clears the rest
      {"\x1b[1mbold\x1b[0m\nx", {"bold", "x"}, {0, 1}},            // styles are not text
      {"0123456789ABC\nwide\xe4\xbd\xa0\xe5\xa5\xbd\xe5\x90\x97",  // cut at 10 columns
       {"0123456789", "wide\xe4\xbd\xa0\xe5\xa5\xbd\xe5\x90\x97"},
       {0, 1}},
      {"a\nb\nc\nd\ne\nf\ng", {"c", "d", "e", "f", "g"}, {0, 1, 2, 3, 4}},  // taller: last rows
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.view);
    size_t before = term.bytes_written();
    renderer.Render(f.view);
    EXPECT_EQ(term.Screen(), Padded(f.screen, 5));
    EXPECT_EQ(term.TakeTouchedRows(), f.touched);
    if (f.touched.empty() && f.screen.size() > 1) {
      EXPECT_EQ(term.bytes_written(), before);
    }
  }
}

TEST(RendererTest, ResizeRepaintsWithoutLeftovers) {
  testing::FakeTerminal term(20, 4);
  Renderer renderer(term, 20, 4);
  renderer.Render("a long first line!!\nsecond\nthird\nfourth");

  term.Resize(8, 3);  // the terminal keeps no content we can rely on
  renderer.Resize(8, 3);
  renderer.Render("a long first line!!\nsecond\nthird\nfourth");
  EXPECT_EQ(term.Screen(), (Lines{"second", "third", "fourth"}));

  renderer.Resize(12, 3);
  term.Resize(12, 3);
  renderer.Render("x");
  EXPECT_EQ(term.Screen(), (Lines{"x", "", ""}));
}

TEST(RendererTest, FullWidthLinesDoNotLoseTheirLastCell) {
  testing::FakeTerminal term(5, 2);
  Renderer renderer(term, 5, 2);
  renderer.Render("abcde\nfghij");
  EXPECT_EQ(term.Screen(), (Lines{"abcde", "fghij"}));
  renderer.Render("abcdX\nfghij");
  EXPECT_EQ(term.Screen(), (Lines{"abcdX", "fghij"}));
}

TEST(CutToWidthTest, KeepsEscapesAndDropsControls) {
  struct Case {
    std::string in;
    int width;
    std::string out;
  };
  const Case cases[] = {
      {"hello", 3, "hel"},
      {"\x1b[31mred\x1b[0m", 2, "\x1b[31mre\x1b[0m"},   // reset after the cut survives
      {"\xe4\xbd\xa0\xe5\xa5\xbd", 3, "\xe4\xbd\xa0"},  // no half of a wide character
      {"a\tb", 20, "a       b"},
      {"a\rb\x07"
       "c",
       10, "abc"},
      {"a\xff"
       "b",
       10,
       "a\xef\xbf\xbd"
       "b"},
      {"", 5, ""},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutToWidth(c.in, c.width), c.out) << c.in;
}

}  // namespace
}  // namespace dozurazi::tui
