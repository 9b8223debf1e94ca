#include "tui/runtime/keys.h"

#include <charconv>
#include <optional>

#include "core/utf8.h"

namespace dozurazi::tui {

namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";
// Longest control sequence we wait for; anything longer is garbage, dropped.
constexpr size_t kMaxSequence = 32;

// What one step of the parser found at the front of the buffer. `consumed`
// is 0 when the front is the start of a sequence that needs more bytes.
struct Step {
  size_t consumed = 0;
  std::optional<Key> key;
  bool paste_start = false;
  bool overlong = false;  // a CSI longer than we wait for: skip the rest of it
};

Step Consume(size_t n) {
  return Step{n, std::nullopt, false, false};
}
Step Emit(size_t n, Key key) {
  return Step{n, std::move(key), false, false};
}
Step NeedMore() {
  return Step{};
}

Key Named(KeyType type) {
  return Key{type, "", false, false, false};
}
Key Ctrl(char c) {
  return Key{KeyType::kCtrl, std::string(1, c), false, false, false};
}
Key Rune(std::string text) {
  return Key{KeyType::kRunes, std::move(text), false, false, false};
}
Key Function(int n) {
  return Key{KeyType::kFunction, std::to_string(n), false, false, false};
}

std::optional<Key> ControlKey(unsigned char c) {
  switch (c) {
    case 0x0d:
      return Named(KeyType::kEnter);
    case 0x09:
      return Named(KeyType::kTab);
    case 0x7f:
      return Named(KeyType::kBackspace);
    case 0x1b:
      return Named(KeyType::kEsc);
    case 0x00:
      return Ctrl('@');
    case 0x1c:
      return Ctrl('\\');
    case 0x1d:
      return Ctrl(']');
    case 0x1e:
      return Ctrl('^');
    case 0x1f:
      return Ctrl('_');
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1a) return Ctrl(static_cast<char>('a' + c - 1));
  return std::nullopt;
}

std::string EncodeUTF8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// xterm modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4 | meta 8).
void ApplyModifier(Key& key, int param) {
  if (param < 2) return;
  int bits = param - 1;
  if (bits & 1) key.shift = true;
  if (bits & (2 | 8)) key.alt = true;
  if (bits & 4) key.ctrl = true;
  if (key.type == KeyType::kRunes) key.shift = false;  // the text is already shifted
}

// A key given by its code point, as in "CSI code ; mod u" and "CSI 27 ; mod ; code ~".
std::optional<Key> KeyFromCode(int code, int modifier) {
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  std::optional<Key> key;
  if (code < 0x20 || code == 0x7f) {
    key = ControlKey(static_cast<unsigned char>(code));
  } else {
    key = Rune(EncodeUTF8(static_cast<char32_t>(code)));
  }
  if (!key) return std::nullopt;
  ApplyModifier(*key, modifier);
  if (key->type == KeyType::kRunes && key->ctrl && key->runes.size() == 1) {
    char c = key->runes[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
      bool alt = key->alt;
      key = Ctrl(c);
      key->alt = alt;
    }
  }
  return key;
}

std::vector<int> SplitParams(std::string_view params) {
  std::vector<int> out;
  size_t start = 0;
  while (true) {
    size_t end = params.find(';', start);
    std::string_view part = params.substr(start, end == std::string_view::npos ? end : end - start);
    int value = 0;
    if (!part.empty()) {
      auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (ec != std::errc() || ptr != part.data() + part.size()) value = -1;
    }
    out.push_back(value);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::optional<Key> TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return Named(KeyType::kHome);
    case 2:
      return Named(KeyType::kInsert);
    case 3:
      return Named(KeyType::kDelete);
    case 4:
    case 8:
      return Named(KeyType::kEnd);
    case 5:
      return Named(KeyType::kPgUp);
    case 6:
      return Named(KeyType::kPgDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Function(code - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Function(code - 11);
    case 23:
    case 24:
      return Function(code - 12);
    default:
      return std::nullopt;
  }
}

std::optional<Key> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Named(KeyType::kUp);
    case 'B':
      return Named(KeyType::kDown);
    case 'C':
      return Named(KeyType::kRight);
    case 'D':
      return Named(KeyType::kLeft);
    case 'H':
      return Named(KeyType::kHome);
    case 'F':
      return Named(KeyType::kEnd);
    case 'P':
      return Function(1);
    case 'Q':
      return Function(2);
    case 'R':
      return Function(3);
    case 'S':
      return Function(4);
    default:
      return std::nullopt;
  }
}

// An SGR mouse report, "CSI < button ; column ; row M" (or "m" on release):
// the wheel becomes a key; clicks and motion are dropped, since the program
// asks for mouse events only to have the wheel.
Step DecodeMouse(size_t length, std::string_view params, char final) {
  std::vector<int> p = SplitParams(params.substr(1));
  if (final != 'M' || p.size() != 3 || p[0] < 0) return Consume(length);
  const int button = p[0] & ~(4 | 8 | 16);  // without Shift, Alt, Ctrl
  if (button == 64) return Emit(length, Named(KeyType::kWheelUp));
  if (button == 65) return Emit(length, Named(KeyType::kWheelDown));
  return Consume(length);
}

// Decodes a complete CSI sequence (without "ESC [").
Step DecodeCSI(size_t length, std::string_view params, char final) {
  if (params.starts_with('<')) return DecodeMouse(length, params, final);
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) {
    return Consume(length);  // private replies (?, <, >, =) are not keys
  }
  std::vector<int> p = SplitParams(params);
  int first = p.empty() ? 0 : p[0];
  int modifier = p.size() > 1 ? p[1] : 0;
  std::optional<Key> key;
  switch (final) {
    case '~':
      if (first == 200) return Step{length, std::nullopt, true, false};
      if (first == 27 && p.size() >= 3) {
        key = KeyFromCode(p[2], p[1]);
        return key ? Emit(length, *key) : Consume(length);
      }
      key = TildeKey(first);
      break;
    case '^':  // rxvt: Ctrl with the ~ codes
    case '@':  // rxvt: Ctrl+Shift
    case '$':  // rxvt: Shift
      key = TildeKey(first);
      if (key) {
        key->ctrl = final != '$';
        key->shift = final != '^';
      }
      return key ? Emit(length, *key) : Consume(length);
    case 'u':
      key = KeyFromCode(first, modifier);
      return key ? Emit(length, *key) : Consume(length);
    case 'Z': {
      Key k = Named(KeyType::kTab);
      k.shift = true;
      return Emit(length, k);
    }
    case 'a':
    case 'b':
    case 'c':
    case 'd': {  // rxvt: Shift+arrows
      key = LetterKey(static_cast<char>(final - 'a' + 'A'));
      key->shift = true;
      return Emit(length, *key);
    }
    default:
      key = LetterKey(final);
      // "CSI 12;40R" is a cursor report, not F3: keys have 1 before the modifier.
      if (p.size() >= 2 && first > 1) return Consume(length);
      // "CSI 1;5A" has its modifier second; some terminals send "CSI 5A".
      if (key && p.size() == 1 && first > 1) modifier = first;
      break;
  }
  if (!key) return Consume(length);
  ApplyModifier(*key, modifier);
  return Emit(length, *key);
}

Step ParseCSI(std::string_view buf) {
  // Linux console function keys: ESC [ [ A .. ESC [ [ E.
  if (buf.size() >= 3 && buf[2] == '[') {
    if (buf.size() < 4) return NeedMore();
    if (buf[3] >= 'A' && buf[3] <= 'E') return Emit(4, Function(buf[3] - 'A' + 1));
    return Consume(4);
  }
  size_t i = 2;
  while (i < buf.size() && i < kMaxSequence) {
    auto c = static_cast<unsigned char>(buf[i]);
    if (c >= 0x40 && c <= 0x7e) {
      std::string_view body = buf.substr(2, i - 2);
      size_t params_end = 0;
      while (params_end < body.size() && body[params_end] >= 0x30 && body[params_end] <= 0x3f)
        ++params_end;
      if (params_end != body.size()) return Consume(i + 1);  // intermediates: not a key
      return DecodeCSI(i + 1, body, static_cast<char>(c));
    }
    if (c < 0x20 || c > 0x7e) return Consume(i);  // broken off by another byte: drop it
    ++i;
  }
  if (i >= kMaxSequence) return Step{i, std::nullopt, false, true};
  return NeedMore();
}

Step ParseSS3(std::string_view buf) {
  size_t i = 2;
  while (i < buf.size() && i < 6 && buf[i] >= '0' && buf[i] <= '9') ++i;
  if (i >= buf.size()) return NeedMore();
  char final = buf[i];
  int modifier = 0;
  if (i > 2) std::from_chars(buf.data() + 2, buf.data() + i, modifier);
  std::optional<Key> key;
  if (final == 'M') {
    key = Named(KeyType::kEnter);
  } else if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl+arrows
    key = LetterKey(static_cast<char>(final - 'a' + 'A'));
    key->ctrl = true;
  } else {
    key = LetterKey(final);
  }
  if (!key) return Consume(i + 1);
  ApplyModifier(*key, modifier);
  return Emit(i + 1, *key);
}

size_t UTF8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Step ParseText(std::string_view buf, bool final) {
  auto lead = static_cast<unsigned char>(buf[0]);
  if (lead < 0x80) {
    if (auto key = ControlKey(lead)) return Emit(1, *key);
    return Emit(1, Rune(std::string(1, buf[0])));
  }
  size_t len = UTF8Length(lead);
  if (len == 0) return Consume(1);
  if (buf.size() < len) {
    for (size_t i = 1; i < buf.size(); ++i) {
      auto c = static_cast<unsigned char>(buf[i]);
      if (c < 0x80 || c > 0xBF) return Consume(1);
    }
    return final ? Consume(1) : NeedMore();
  }
  if (core::ValidUTF8PrefixLength(buf.substr(0, len)) != len) return Consume(1);
  // C1 controls (U+0080..U+009F) are not text.
  if (lead == 0xC2 && static_cast<unsigned char>(buf[1]) < 0xA0) return Consume(len);
  return Emit(len, Rune(std::string(buf.substr(0, len))));
}

Step ParseEscape(std::string_view buf, bool final) {
  if (buf.size() == 1) return final ? Emit(1, Named(KeyType::kEsc)) : NeedMore();
  Step step;
  if (buf[1] == '[') {
    step = ParseCSI(buf);
  } else if (buf[1] == 'O') {
    step = ParseSS3(buf);
  } else if (buf[1] == '\x1b') {
    // Alt with a sequence key (ESC ESC [ A); any other second Esc starts afresh.
    if (buf.size() == 2) {
      if (!final) return NeedMore();
      Key key = Named(KeyType::kEsc);
      key.alt = true;
      return Emit(2, key);
    }
    if (buf[2] != '[' && buf[2] != 'O') return Emit(1, Named(KeyType::kEsc));
    step = ParseEscape(buf.substr(1), final);
    if (step.consumed == 0) return step;
    if (!step.key || step.paste_start) return Emit(1, Named(KeyType::kEsc));
    step.key->alt = true;
    step.consumed += 1;
    return step;
  } else {
    // Alt+key: ESC before a key.
    step = ParseText(buf.substr(1), final);
    if (step.consumed == 0) return step;
    if (!step.key || step.paste_start) return Emit(1, Named(KeyType::kEsc));
    step.key->alt = true;
    step.consumed += 1;
    return step;
  }
  if (step.consumed == 0 && final) {
    // A cut-off sequence after the wait: the user pressed Alt with '[' or 'O'.
    Key key = Rune(std::string(1, buf[1]));
    key.alt = true;
    return Emit(2, key);
  }
  return step;
}

Step Parse(std::string_view buf, bool final) {
  if (buf[0] == '\x1b') return ParseEscape(buf, final);
  return ParseText(buf, final);
}

}  // namespace

std::string Key::String() const {
  std::string name;
  if (ctrl || type == KeyType::kCtrl) name += "ctrl+";
  if (alt) name += "alt+";
  if (shift) name += "shift+";
  switch (type) {
    case KeyType::kRunes:
    case KeyType::kCtrl:
      return name + runes;
    case KeyType::kEnter:
      return name + "enter";
    case KeyType::kTab:
      return name + "tab";
    case KeyType::kEsc:
      return name + "esc";
    case KeyType::kBackspace:
      return name + "backspace";
    case KeyType::kDelete:
      return name + "delete";
    case KeyType::kInsert:
      return name + "insert";
    case KeyType::kUp:
      return name + "up";
    case KeyType::kDown:
      return name + "down";
    case KeyType::kLeft:
      return name + "left";
    case KeyType::kRight:
      return name + "right";
    case KeyType::kHome:
      return name + "home";
    case KeyType::kEnd:
      return name + "end";
    case KeyType::kPgUp:
      return name + "pgup";
    case KeyType::kPgDown:
      return name + "pgdown";
    case KeyType::kFunction:
      return name + "f" + runes;
    case KeyType::kWheelUp:
      return name + "wheelup";
    case KeyType::kWheelDown:
      return name + "wheeldown";
  }
  return name;
}

std::vector<InputEvent> KeyDecoder::Feed(std::string_view bytes) {
  std::vector<InputEvent> out;
  if (in_paste_) {
    FeedPaste(bytes, out);
  } else {
    pending_.append(bytes);
  }
  Drain(out);
  return out;
}

void KeyDecoder::Drain(std::vector<InputEvent>& out) {
  size_t pos = 0;
  while (pos < pending_.size() && !in_paste_) {
    if (skipping_sequence_) {
      // The rest of an overlong sequence: its bytes are not typed text.
      auto c = static_cast<unsigned char>(pending_[pos]);
      if (c >= 0x20 && c <= 0x7e) ++pos;
      if (c < 0x20 || c > 0x3f) skipping_sequence_ = false;
      continue;
    }
    Step step = Parse(std::string_view(pending_).substr(pos), false);
    if (step.consumed == 0) break;
    pos += step.consumed;
    if (step.overlong) skipping_sequence_ = true;
    if (step.key) out.emplace_back(std::move(*step.key));
    if (step.paste_start) {
      in_paste_ = true;
      std::string rest = pending_.substr(pos);
      pending_.clear();
      pos = 0;
      FeedPaste(rest, out);
    }
  }
  pending_.erase(0, pos);
}

void KeyDecoder::FeedPaste(std::string_view bytes, std::vector<InputEvent>& out) {
  size_t search_from = paste_.size() >= kPasteEnd.size() ? paste_.size() - kPasteEnd.size() + 1 : 0;
  paste_.append(bytes);
  size_t end = paste_.find(kPasteEnd, search_from);
  if (end == std::string::npos) return;
  out.emplace_back(Paste{core::ToValidUTF8(std::string_view(paste_).substr(0, end))});
  pending_.append(paste_, end + kPasteEnd.size());
  paste_.clear();
  in_paste_ = false;
}

std::vector<InputEvent> KeyDecoder::Flush() {
  std::vector<InputEvent> out;
  if (in_paste_) {
    // The end marker never came: hand over what arrived rather than keep
    // swallowing every later key as pasted text.
    out.emplace_back(Paste{core::ToValidUTF8(paste_)});
    paste_.clear();
    in_paste_ = false;
  }
  Drain(out);
  while (!pending_.empty() && !in_paste_) {
    Step step = Parse(pending_, true);
    pending_.erase(0, step.consumed);
    if (step.key) out.emplace_back(std::move(*step.key));
    if (step.paste_start) {
      in_paste_ = true;
      std::string rest = std::move(pending_);
      pending_.clear();
      FeedPaste(rest, out);
      Drain(out);
    }
  }
  return out;
}

}  // namespace dozurazi::tui
