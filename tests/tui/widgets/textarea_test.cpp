#include "tui/widgets/textarea.h"

#include <gtest/gtest.h>

#include "render/text_width.h"

namespace dozurazi::tui {
namespace {

// Text with the cursor marked by '|'.
void Load(TextArea& area, std::string_view marked) {
  size_t bar = marked.find('|');
  std::string text = std::string(marked.substr(0, bar)) + std::string(marked.substr(bar + 1));
  area.SetValue(text);
  size_t chars = 0;
  for (size_t i = 0; i < bar; ++i) chars += (static_cast<unsigned char>(marked[i]) & 0xC0) != 0x80;
  area.SetCursorIndex(chars);
}

std::string Marked(const TextArea& area) {
  std::string value = area.Value();
  size_t byte = 0, chars = 0;
  while (byte < value.size() && chars < area.CursorIndex()) {
    ++byte;
    while (byte < value.size() && (static_cast<unsigned char>(value[byte]) & 0xC0) == 0x80) ++byte;
    ++chars;
  }
  return value.insert(byte, "|");
}

// The key press whose name is `name`, as the decoder would deliver it.
Key Press(std::string_view name) {
  Key key;
  std::string rest(name);
  auto strip = [&](std::string_view prefix) {
    if (rest.rfind(prefix, 0) == 0 && rest.size() > prefix.size()) {
      rest.erase(0, prefix.size());
      return true;
    }
    return false;
  };
  bool ctrl = strip("ctrl+");
  key.alt = strip("alt+");
  static const std::pair<std::string_view, KeyType> kNamed[] = {
      {"enter", KeyType::kEnter}, {"backspace", KeyType::kBackspace}, {"delete", KeyType::kDelete},
      {"up", KeyType::kUp},       {"down", KeyType::kDown},           {"left", KeyType::kLeft},
      {"right", KeyType::kRight}, {"home", KeyType::kHome},           {"end", KeyType::kEnd},
      {"tab", KeyType::kTab},
  };
  for (auto [n, type] : kNamed) {
    if (rest == n) {
      key.type = type;
      key.ctrl = ctrl;
      return key;
    }
  }
  key.type = ctrl ? KeyType::kCtrl : KeyType::kRunes;
  key.runes = rest;
  return key;
}

TextArea Focused() {
  TextArea area;
  area.SetWidth(40);
  area.SetHeight(3);
  area.Focus();
  return area;
}

TEST(TextAreaTest, EditingKeysChangeTextAndCursor) {
  struct Case {
    std::string before;
    std::vector<std::string> keys;
    std::string after;
  };
  const Case cases[] = {
      {"ab|c", {"right"}, "abc|"},
      {"ab|c", {"ctrl+f", "ctrl+f"}, "abc|"},
      {"a|bc", {"left"}, "|abc"},
      {"a|bc", {"ctrl+b", "ctrl+b"}, "|abc"},
      {"|foo bar", {"alt+f"}, "foo| bar"},
      {"foo| bar", {"alt+right"}, "foo bar|"},
      {"foo bar|", {"alt+b"}, "foo |bar"},
      {"foo |bar", {"alt+left"}, "|foo bar"},
      {"ab\nc|d", {"up"}, "a|b\ncd"},
      {"ab\nlonger|", {"ctrl+p"}, "ab|\nlonger"},
      {"a|b\ncd", {"down"}, "ab\nc|d"},
      {"abcd|\nx\nabcd", {"ctrl+n", "ctrl+n"}, "abcd\nx\nabcd|"},  // the column is kept
      {"a|b", {"up"}, "a|b"},
      {"foo bar|", {"alt+backspace"}, "foo |"},
      {"foo bar  |", {"ctrl+w"}, "foo |"},
      {"|foo bar", {"alt+d"}, "| bar"},
      {"|foo bar", {"alt+delete"}, "| bar"},
      {"foo| bar\nx", {"ctrl+k"}, "foo|\nx"},
      {"foo|\nx", {"ctrl+k"}, "foo|x"},
      {"foo\nba|r", {"ctrl+u"}, "foo\n|r"},
      {"a|b", {"enter"}, "a\n|b"},
      {"ab|c", {"backspace"}, "a|c"},
      {"ab|c", {"ctrl+h"}, "a|c"},
      {"|a", {"backspace"}, "|a"},
      {"\xc3\xa9|", {"backspace"}, "|"},
      {"a|bc", {"delete"}, "a|c"},
      {"a|bc", {"ctrl+d"}, "a|c"},
      {"a|", {"delete"}, "a|"},
      {"ab\ncd|", {"home"}, "ab\n|cd"},
      {"ab\ncd|", {"ctrl+a"}, "ab\n|cd"},
      {"ab\n|cd", {"end"}, "ab\ncd|"},
      {"ab\n|cd", {"ctrl+e"}, "ab\ncd|"},
      {"ab\nc|d", {"alt+<"}, "|ab\ncd"},
      {"ab\nc|d", {"ctrl+home"}, "|ab\ncd"},
      {"a|b\ncd", {"alt+>"}, "ab\ncd|"},
      {"a|b\ncd", {"ctrl+end"}, "ab\ncd|"},
      {"|hello WORLD", {"alt+c", "alt+c"}, "Hello World|"},
      {"|HeLLo x", {"alt+l"}, "hello| x"},
      {"a |bcd", {"alt+u"}, "a BCD|"},
      {"|\xc3\xa9t\xc3\xa9", {"alt+u"}, "\xc3\x89T\xc3\x89|"},
      {"ab|c", {"ctrl+t"}, "acb|"},
      {"abc|", {"ctrl+t"}, "acb|"},
      {"|abc", {"ctrl+t"}, "|abc"},
      {"a|b", {"x", " ", "\xc3\xa9"}, "ax \xc3\xa9|b"},
      {"a|b", {"alt+x", "ctrl+g"}, "a|b"},  // unbound keys change nothing
  };
  for (const Case& c : cases) {
    TextArea area = Focused();
    Load(area, c.before);
    for (const auto& key : c.keys) area.Update(Press(key));
    EXPECT_EQ(Marked(area), c.after) << c.before << " + " << c.keys.front();
  }
}

TEST(TextAreaTest, NewlineBindingIsConfigurable) {
  TextArea area = Focused();
  area.keymap.insert_newline = {{"alt+enter", "ctrl+j"}, "alt+enter", "newline"};
  Load(area, "a|b");
  area.Update(Press("enter"));
  EXPECT_EQ(Marked(area), "a|b");
  area.Update(Press("alt+enter"));
  area.Update(Press("ctrl+j"));
  EXPECT_EQ(Marked(area), "a\n\n|b");
}

TEST(TextAreaTest, CharacterLimitCutsTypingAndPastes) {
  TextArea area = Focused();
  area.char_limit = 5;
  Load(area, "ab|");
  area.Update(PasteMsg{"\xc3\xa9\xc3\xa9xyz"});
  EXPECT_EQ(Marked(area), "ab\xc3\xa9\xc3\xa9x|");
  area.Update(Press("q"));
  area.Update(Press("enter"));
  EXPECT_EQ(area.Value(), "ab\xc3\xa9\xc3\xa9x");
}

TEST(TextAreaTest, PasteIsCleanedOfControlCharacters) {
  TextArea area = Focused();
  area.Update(PasteMsg{"a\r\nb\rc\td\x1b[31m\x07"});
  EXPECT_EQ(area.Value(), "a\nb\nc    d[31m");
}

TEST(TextAreaTest, CtrlVPastesTheClipboardThroughACommand) {
  TextArea area = Focused();
  area.clipboard = [] { return core::Result<std::string>("from clipboard"); };
  Cmd cmd = area.Update(Press("ctrl+v"));
  ASSERT_TRUE(cmd);
  // The batch holds the clipboard read and the blink restart; run the read.
  const detail::CmdNode* node = cmd.node();
  ASSERT_EQ(node->kind, detail::CmdNode::Kind::kBatch);
  Msg pasted = node->batch.front().node()->fn();
  ASSERT_TRUE(pasted.Is<PasteMsg>());
  area.Update(pasted);
  EXPECT_EQ(area.Value(), "from clipboard");

  area.clipboard = [] { return core::Result<std::string>(core::Fail("no clipboard tool found")); };
  cmd = area.Update(Press("ctrl+v"));
  EXPECT_TRUE(cmd.node()->batch.front().node()->fn().empty());
}

TEST(TextAreaTest, BlurredAreaIgnoresKeys) {
  TextArea area = Focused();
  area.Blur();
  area.Update(Press("x"));
  area.Update(PasteMsg{"y"});
  EXPECT_EQ(area.Value(), "");
}

std::vector<std::string> PlainRows(const TextArea& area) {
  std::string view = render::StripEscapes(area.View());
  std::vector<std::string> rows;
  size_t start = 0;
  while (true) {
    size_t end = view.find('\n', start);
    std::string row = view.substr(start, end == std::string::npos ? end : end - start);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

TEST(TextAreaTest, ViewWrapsScrollsAndShowsPlaceholder) {
  TextArea area = Focused();
  area.SetWidth(7);
  area.SetHeight(2);
  area.prompt = "> ";
  area.placeholder = "Ask something long";
  EXPECT_EQ(PlainRows(area), (std::vector<std::string>{"> Ask s", ">"}));

  // Five columns of text per row; the cursor follows the last row.
  area.SetValue("abcdefgh\nxy");
  EXPECT_EQ(PlainRows(area), (std::vector<std::string>{"> fgh", "> xy"}));
  area.Update(Press("alt+<"));
  EXPECT_EQ(PlainRows(area), (std::vector<std::string>{"> abcde", "> fgh"}));
  // Up and down walk the wrapped rows.
  area.Update(Press("right"));
  area.Update(Press("down"));
  EXPECT_EQ(area.CursorIndex(), 6u);
  // A row filled to the width leaves the cursor at its end a row of its own.
  area.SetValue("abcde");
  EXPECT_EQ(PlainRows(area), (std::vector<std::string>{"> abcde", ">"}));
  for (const std::string& row : PlainRows(area)) EXPECT_LE(render::DisplayWidth(row), 7);
}

TEST(TextAreaTest, CursorBlinksOnItsOwnTimerOnly) {
  TextArea area = Focused();
  area.SetValue("x");
  std::string shown = area.View();
  EXPECT_NE(shown.find("\x1b[7m"), std::string::npos);
  Cmd blink = area.BlinkCmd();
  const detail::CmdNode* node = blink.node();
  ASSERT_EQ(node->kind, detail::CmdNode::Kind::kTick);
  Msg tick = node->tick(Clock::now());
  EXPECT_TRUE(area.Update(tick));
  EXPECT_EQ(area.View().find("\x1b[7m"), std::string::npos);
  // A stale tick (an older tag) does nothing.
  EXPECT_FALSE(area.Update(CursorBlinkMsg{tick.As<CursorBlinkMsg>()->id, 0}));
  // Typing shows the cursor again.
  area.Update(Press("y"));
  EXPECT_NE(area.View().find("\x1b[7m"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::tui
