#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "render/style.h"
#include "tui/runtime/command.h"

namespace dozurazi::tui {

// Key names that trigger one action, with the hint a status bar may show.
struct KeyBinding {
  std::vector<std::string> keys;
  std::string help_key;
  std::string help_text;
  bool Matches(std::string_view key) const;
};

// The text area's editing keys, named as Key::String spells them.
struct TextAreaKeyMap {
  KeyBinding character_forward{{"right", "ctrl+f"}, "", ""};
  KeyBinding character_backward{{"left", "ctrl+b"}, "", ""};
  KeyBinding word_forward{{"alt+right", "alt+f"}, "", ""};
  KeyBinding word_backward{{"alt+left", "alt+b"}, "", ""};
  KeyBinding line_next{{"down", "ctrl+n"}, "", ""};
  KeyBinding line_previous{{"up", "ctrl+p"}, "", ""};
  KeyBinding delete_word_backward{{"alt+backspace", "ctrl+w"}, "", ""};
  KeyBinding delete_word_forward{{"alt+delete", "alt+d"}, "", ""};
  KeyBinding delete_after_cursor{{"ctrl+k"}, "", ""};
  KeyBinding delete_before_cursor{{"ctrl+u"}, "", ""};
  KeyBinding insert_newline{{"enter"}, "enter", "newline"};
  KeyBinding delete_character_backward{{"backspace", "ctrl+h"}, "", ""};
  KeyBinding delete_character_forward{{"delete", "ctrl+d"}, "", ""};
  KeyBinding line_start{{"home", "ctrl+a"}, "", ""};
  KeyBinding line_end{{"end", "ctrl+e"}, "", ""};
  KeyBinding paste{{"ctrl+v"}, "", ""};
  KeyBinding input_begin{{"alt+<", "ctrl+home"}, "", ""};
  KeyBinding input_end{{"alt+>", "ctrl+end"}, "", ""};
  KeyBinding capitalize_word_forward{{"alt+c"}, "", ""};
  KeyBinding lowercase_word_forward{{"alt+l"}, "", ""};
  KeyBinding uppercase_word_forward{{"alt+u"}, "", ""};
  KeyBinding transpose_character_backward{{"ctrl+t"}, "", ""};
};

// How the text area looks in one focus state.
struct TextAreaStyle {
  render::Style base;  // around the whole area
  render::Style text;
  render::Style placeholder;
  render::Style prompt;
};

// The cursor's blink timer; each text area only takes its own.
struct CursorBlinkMsg {
  int id = 0;
  int tag = 0;
};

// A multi-line text input: soft-wrapped to its width, `height` rows tall with
// its own scrolling, a blinking virtual cursor, a placeholder, a character
// limit and the editing keys of TextAreaKeyMap. Only takes keys while focused.
class TextArea {
 public:
  TextArea();

  // Settings; change them freely between updates.
  std::string placeholder;
  std::string prompt;     // drawn at the start of every row
  size_t char_limit = 0;  // in characters (code points), 0 for none
  TextAreaKeyMap keymap;
  TextAreaStyle focused_style;
  TextAreaStyle blurred_style;
  // How the styles are drawn: the profile of the terminal the front end
  // draws on; plain until it says otherwise.
  render::ColorProfile profile = render::ColorProfile::kNone;
  std::chrono::milliseconds blink_interval{530};
  // What Ctrl+V pastes; the system clipboard unless a test replaces it.
  std::function<core::Result<std::string>()> clipboard;

  void SetWidth(int width);  // columns, prompt included
  void SetHeight(int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Focus shows the cursor and (re)starts its blinking.
  Cmd Focus();
  void Blur();
  bool Focused() const { return focused_; }

  std::string Value() const;
  void SetValue(std::string_view text);  // cursor at the end
  void InsertString(std::string_view text);
  void Reset();
  size_t Length() const { return text_.size(); }  // characters
  // Logical lines, and the one the cursor is on (from 0).
  int LineCount() const;
  int Line() const;
  size_t CursorIndex() const { return pos_; }  // in characters
  void SetCursorIndex(size_t index);

  // The cursor-blink command (Init batches it).
  Cmd BlinkCmd();
  Cmd Update(const Msg& msg);
  std::string View() const;

 private:
  struct Row {
    size_t start;
    size_t end;  // exclusive; a logical line's '\n' is in no row
  };
  std::vector<Row> Layout() const;
  size_t CursorRow(const std::vector<Row>& rows) const;
  int TextWidth() const;
  Cmd HandleKey(std::string_view key, const std::string& runes, bool plain_text);
  void MoveVertically(int direction);
  void Insert(std::u32string chars);
  void Erase(size_t from, size_t to);
  size_t WordEndForward(size_t from) const;
  size_t WordStartBackward(size_t from) const;
  size_t LineStart(size_t from) const;
  size_t LineEnd(size_t from) const;
  void ChangeWordCase(int mode);
  void Transpose();
  void KeepCursorVisible();
  std::string RenderRow(const Row& row, bool cursor_here, size_t cursor,
                        const TextAreaStyle& style) const;
  std::string RenderPlaceholderRow(bool first, const TextAreaStyle& style) const;

  std::u32string text_;
  size_t pos_ = 0;
  int goal_column_ = -1;  // kept through a run of up/down moves
  int width_ = 40;
  int height_ = 6;
  int scroll_ = 0;  // first visible row
  bool focused_ = false;
  bool cursor_visible_ = true;
  int id_;
  int blink_tag_ = 0;
};

}  // namespace dozurazi::tui
