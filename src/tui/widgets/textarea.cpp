#include "tui/widgets/textarea.h"

#include <utf8proc.h>

#include <algorithm>
#include <atomic>

#include "core/utf8.h"
#include "render/text_width.h"
#include "tui/widgets/clipboard.h"

namespace dozurazi::tui {

namespace {

std::atomic<int> g_next_id{1};

std::u32string Decode(std::string_view s) {
  std::string valid = core::ToValidUTF8(s);
  std::u32string out;
  out.reserve(valid.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(valid.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) break;
    out.push_back(static_cast<char32_t>(cp));
    p += n;
    left -= n;
  }
  return out;
}

std::string Encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  utf8proc_uint8_t buf[4];
  for (char32_t c : s) {
    utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  return out;
}

int Width(char32_t c) {
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  return w < 0 ? 0 : w;
}

bool IsSpace(char32_t c) {
  if (c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f') return true;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

// Text as the area stores it: line ends as "\n", tabs as spaces, and no other
// control characters (they would move the terminal's cursor when drawn).
std::u32string Clean(std::u32string_view in) {
  std::u32string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c == '\r') {
      out.push_back('\n');
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else if (c == '\t') {
      out.append(U"    ");
    } else if (c == '\n' || !(c < 0x20 || (c >= 0x7f && c < 0xa0))) {
      out.push_back(c);
    }
  }
  return out;
}

std::string Spaces(int n) {
  return std::string(static_cast<size_t>(std::max(n, 0)), ' ');
}

constexpr std::string_view kCursorOn = "\x1b[7m";
constexpr std::string_view kCursorOff = "\x1b[27m";

}  // namespace

bool KeyBinding::Matches(std::string_view key) const {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TextArea::TextArea() : clipboard([] { return ReadSystemClipboard(); }), id_(g_next_id++) {}

void TextArea::SetWidth(int width) {
  width_ = std::max(width, 1);
  KeepCursorVisible();
}

void TextArea::SetHeight(int height) {
  height_ = std::max(height, 1);
  KeepCursorVisible();
}

Cmd TextArea::Focus() {
  focused_ = true;
  cursor_visible_ = true;
  return BlinkCmd();
}

void TextArea::Blur() {
  focused_ = false;
}

std::string TextArea::Value() const {
  return Encode(text_);
}

void TextArea::SetValue(std::string_view text) {
  text_.clear();
  pos_ = 0;
  scroll_ = 0;
  InsertString(text);
}

void TextArea::InsertString(std::string_view text) {
  Insert(Clean(Decode(text)));
}

void TextArea::Reset() {
  SetValue("");
}

int TextArea::LineCount() const {
  return 1 + static_cast<int>(std::count(text_.begin(), text_.end(), U'\n'));
}

int TextArea::Line() const {
  return static_cast<int>(
      std::count(text_.begin(), text_.begin() + static_cast<long>(pos_), U'\n'));
}

void TextArea::SetCursorIndex(size_t index) {
  pos_ = std::min(index, text_.size());
  KeepCursorVisible();
}

Cmd TextArea::BlinkCmd() {
  // A new tag retires the blink already on its way: one blink loop at a time.
  int id = id_, tag = ++blink_tag_;
  return Tick(blink_interval, [id, tag](Clock::time_point) { return CursorBlinkMsg{id, tag}; });
}

Cmd TextArea::Update(const Msg& msg) {
  if (auto* blink = msg.As<CursorBlinkMsg>()) {
    if (blink->id != id_ || blink->tag != blink_tag_) return {};
    cursor_visible_ = focused_ ? !cursor_visible_ : false;
    return BlinkCmd();
  }
  if (!focused_) return {};
  Cmd cmd;
  if (auto* paste = msg.As<PasteMsg>()) {
    InsertString(paste->text);
  } else if (auto* key = msg.As<KeyMsg>()) {
    bool plain = (key->type == KeyType::kRunes) && !key->alt;
    cmd = HandleKey(key->String(), key->runes, plain);
  } else {
    return {};
  }
  KeepCursorVisible();
  // Typing shows the cursor at once and starts the blink over.
  cursor_visible_ = true;
  return Batch({cmd, BlinkCmd()});
}

Cmd TextArea::HandleKey(std::string_view key, const std::string& runes, bool plain_text) {
  const TextAreaKeyMap& k = keymap;
  bool vertical = k.line_next.Matches(key) || k.line_previous.Matches(key);
  if (!vertical) goal_column_ = -1;

  if (k.insert_newline.Matches(key)) {
    Insert(U"\n");
  } else if (k.character_forward.Matches(key)) {
    pos_ = std::min(pos_ + 1, text_.size());
  } else if (k.character_backward.Matches(key)) {
    pos_ = pos_ > 0 ? pos_ - 1 : 0;
  } else if (k.word_forward.Matches(key)) {
    pos_ = WordEndForward(pos_);
  } else if (k.word_backward.Matches(key)) {
    pos_ = WordStartBackward(pos_);
  } else if (k.line_next.Matches(key)) {
    MoveVertically(+1);
  } else if (k.line_previous.Matches(key)) {
    MoveVertically(-1);
  } else if (k.delete_word_backward.Matches(key)) {
    Erase(WordStartBackward(pos_), pos_);
  } else if (k.delete_word_forward.Matches(key)) {
    Erase(pos_, WordEndForward(pos_));
  } else if (k.delete_after_cursor.Matches(key)) {
    size_t end = LineEnd(pos_);
    // At the end of a line the line break goes, joining the next line.
    Erase(pos_, end == pos_ && end < text_.size() ? end + 1 : end);
  } else if (k.delete_before_cursor.Matches(key)) {
    Erase(LineStart(pos_), pos_);
  } else if (k.delete_character_backward.Matches(key)) {
    if (pos_ > 0) Erase(pos_ - 1, pos_);
  } else if (k.delete_character_forward.Matches(key)) {
    Erase(pos_, std::min(pos_ + 1, text_.size()));
  } else if (k.line_start.Matches(key)) {
    pos_ = LineStart(pos_);
  } else if (k.line_end.Matches(key)) {
    pos_ = LineEnd(pos_);
  } else if (k.paste.Matches(key)) {
    auto read = clipboard;
    if (!read) return {};
    return Cmd([read]() -> Msg {
      auto text = read();
      if (!text || text->empty()) return {};
      return PasteMsg{*text};
    });
  } else if (k.input_begin.Matches(key)) {
    pos_ = 0;
  } else if (k.input_end.Matches(key)) {
    pos_ = text_.size();
  } else if (k.capitalize_word_forward.Matches(key)) {
    ChangeWordCase(0);
  } else if (k.lowercase_word_forward.Matches(key)) {
    ChangeWordCase(1);
  } else if (k.uppercase_word_forward.Matches(key)) {
    ChangeWordCase(2);
  } else if (k.transpose_character_backward.Matches(key)) {
    Transpose();
  } else if (plain_text) {
    Insert(Clean(Decode(runes)));
  }
  return {};
}

void TextArea::Insert(std::u32string chars) {
  if (char_limit > 0) {
    size_t room = text_.size() >= char_limit ? 0 : char_limit - text_.size();
    if (chars.size() > room) chars.resize(room);
  }
  text_.insert(pos_, chars);
  pos_ += chars.size();
  KeepCursorVisible();
}

void TextArea::Erase(size_t from, size_t to) {
  if (to <= from) return;
  text_.erase(from, to - from);
  pos_ = from;
}

size_t TextArea::WordEndForward(size_t from) const {
  size_t i = from;
  while (i < text_.size() && IsSpace(text_[i])) ++i;
  while (i < text_.size() && !IsSpace(text_[i])) ++i;
  return i;
}

size_t TextArea::WordStartBackward(size_t from) const {
  size_t i = from;
  while (i > 0 && IsSpace(text_[i - 1])) --i;
  while (i > 0 && !IsSpace(text_[i - 1])) --i;
  return i;
}

size_t TextArea::LineStart(size_t from) const {
  size_t i = from;
  while (i > 0 && text_[i - 1] != U'\n') --i;
  return i;
}

size_t TextArea::LineEnd(size_t from) const {
  size_t i = from;
  while (i < text_.size() && text_[i] != U'\n') ++i;
  return i;
}

// mode 0: capitalise, 1: lower case, 2: upper case; the cursor ends after the word.
void TextArea::ChangeWordCase(int mode) {
  size_t i = pos_;
  while (i < text_.size() && IsSpace(text_[i])) ++i;
  bool first = true;
  for (; i < text_.size() && !IsSpace(text_[i]); ++i) {
    auto c = static_cast<utf8proc_int32_t>(text_[i]);
    bool upper = mode == 2 || (mode == 0 && first);
    text_[i] = static_cast<char32_t>(upper ? utf8proc_toupper(c) : utf8proc_tolower(c));
    first = false;
  }
  pos_ = i;
}

// Swaps the characters around the cursor and moves past them; at the end of a
// line it swaps the last two, as terminals' line editors do.
void TextArea::Transpose() {
  size_t start = LineStart(pos_), end = LineEnd(pos_);
  if (pos_ == start || end - start < 2) return;
  size_t at = pos_ == end ? pos_ - 1 : pos_;
  std::swap(text_[at - 1], text_[at]);
  pos_ = std::min(at + 1, end);
}

int TextArea::TextWidth() const {
  return std::max(1, width_ - render::DisplayWidth(prompt));
}

std::vector<TextArea::Row> TextArea::Layout() const {
  std::vector<Row> rows;
  const int limit = TextWidth();
  size_t line_start = 0;
  while (true) {
    size_t line_end = LineEnd(line_start);
    size_t row_start = line_start;
    int used = 0;
    for (size_t i = line_start; i < line_end; ++i) {
      int w = Width(text_[i]);
      if (used + w > limit && i > row_start) {
        rows.push_back({row_start, i});
        row_start = i;
        used = 0;
      }
      used += w;
    }
    rows.push_back({row_start, line_end});
    // A full last row leaves the cursor at the line's end no cell: give it a row.
    if (used >= limit) rows.push_back({line_end, line_end});
    if (line_end >= text_.size()) break;
    line_start = line_end + 1;
  }
  return rows;
}

size_t TextArea::CursorRow(const std::vector<Row>& rows) const {
  size_t row = 0;
  for (size_t r = 0; r < rows.size() && rows[r].start <= pos_; ++r) row = r;
  return row;
}

void TextArea::MoveVertically(int direction) {
  std::vector<Row> rows = Layout();
  size_t current = CursorRow(rows);
  int column = 0;
  for (size_t i = rows[current].start; i < pos_; ++i) column += Width(text_[i]);
  if (goal_column_ < 0) goal_column_ = column;
  if ((direction < 0 && current == 0) || (direction > 0 && current + 1 >= rows.size())) return;
  size_t target = direction < 0 ? current - 1 : current + 1;
  const Row& row = rows[target];
  // A wrapped row continues on the next one: its end is the next row's start.
  bool wraps = target + 1 < rows.size() && rows[target + 1].start == row.end;
  size_t last = wraps && row.end > row.start ? row.end - 1 : row.end;
  size_t i = row.start;
  int used = 0;
  while (i < last && used + Width(text_[i]) <= goal_column_) used += Width(text_[i++]);
  pos_ = i;
}

void TextArea::KeepCursorVisible() {
  std::vector<Row> rows = Layout();
  int row = static_cast<int>(CursorRow(rows));
  if (row < scroll_) scroll_ = row;
  if (row >= scroll_ + height_) scroll_ = row - height_ + 1;
  scroll_ = std::clamp(scroll_, 0, std::max(0, static_cast<int>(rows.size()) - height_));
}

std::string TextArea::RenderRow(const Row& row, bool cursor_here, size_t cursor,
                                const TextAreaStyle& style) const {
  std::string out = style.prompt.Render(prompt, profile);
  int used = 0;
  for (size_t i = row.start; i < row.end; ++i) used += Width(text_[i]);
  if (!cursor_here) {
    out += style.text.Render(
        Encode(std::u32string_view(text_).substr(row.start, row.end - row.start)), profile);
    return out + Spaces(TextWidth() - used);
  }
  std::u32string_view all(text_);
  out += style.text.Render(Encode(all.substr(row.start, cursor - row.start)), profile);
  std::string under = cursor < row.end ? Encode(all.substr(cursor, 1)) : " ";
  out += kCursorOn;
  out += style.text.Render(under, profile);
  out += kCursorOff;
  if (cursor < row.end)
    out += style.text.Render(Encode(all.substr(cursor + 1, row.end - cursor - 1)), profile);
  if (cursor >= row.end) used += 1;
  return out + Spaces(TextWidth() - used);
}

std::string TextArea::RenderPlaceholderRow(bool first, const TextAreaStyle& style) const {
  std::string out = style.prompt.Render(prompt, profile);
  if (!first) return out + Spaces(TextWidth());
  std::u32string ph = Clean(Decode(placeholder));
  ph.erase(std::remove(ph.begin(), ph.end(), U'\n'), ph.end());
  // Cut to the row, keeping the cursor's cell.
  int used = 0;
  size_t n = 0;
  while (n < ph.size() && used + Width(ph[n]) <= TextWidth()) used += Width(ph[n++]);
  ph.resize(n);
  bool show_cursor = focused_ && cursor_visible_;
  if (ph.empty()) {
    out += show_cursor ? std::string(kCursorOn) + " " + std::string(kCursorOff) : " ";
    return out + Spaces(TextWidth() - 1);
  }
  std::string head = Encode(std::u32string_view(ph).substr(0, 1));
  std::string rest = Encode(std::u32string_view(ph).substr(1));
  if (show_cursor) {
    out += kCursorOn;
    out += style.placeholder.Render(head, profile);
    out += kCursorOff;
  } else {
    out += style.placeholder.Render(head, profile);
  }
  out += style.placeholder.Render(rest, profile);
  return out + Spaces(TextWidth() - used);
}

std::string TextArea::View() const {
  const TextAreaStyle& style = focused_ ? focused_style : blurred_style;
  std::vector<std::string> lines;
  if (text_.empty() && !placeholder.empty()) {
    for (int r = 0; r < height_; ++r) lines.push_back(RenderPlaceholderRow(r == 0, style));
  } else {
    std::vector<Row> rows = Layout();
    size_t cursor_row = CursorRow(rows);
    bool show_cursor = focused_ && cursor_visible_;
    for (int r = 0; r < height_; ++r) {
      size_t index = static_cast<size_t>(scroll_) + static_cast<size_t>(r);
      if (index >= rows.size()) {
        lines.push_back(style.prompt.Render(prompt, profile) + Spaces(TextWidth()));
        continue;
      }
      lines.push_back(RenderRow(rows[index], show_cursor && index == cursor_row, pos_, style));
    }
  }
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += lines[i];
  }
  return style.base.Render(joined, profile);
}

}  // namespace dozurazi::tui
