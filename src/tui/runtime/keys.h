#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dozurazi::tui {

enum class KeyType {
  kRunes,  // printable text: `runes` holds one character
  kCtrl,   // Ctrl with a character: `runes` holds "a".."z", "@", "\\", "]", "^" or "_"
  kEnter,
  kTab,
  kEsc,
  kBackspace,
  kDelete,
  kInsert,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDown,
  kFunction,  // F1..F12: `runes` holds the number
  // The mouse wheel, reported once the program asked for mouse events.
  kWheelUp,
  kWheelDown,
};

// One key press. Named like the chat's key tables: "ctrl+c", "alt+enter",
// "pgdown", "alt+<"; modifiers come in the order ctrl, alt, shift.
struct Key {
  KeyType type = KeyType::kRunes;
  std::string runes;
  bool alt = false;
  bool ctrl = false;  // on named keys only ("ctrl+home"); kCtrl carries it in its type
  bool shift = false;

  std::string String() const;
  bool operator==(const Key&) const = default;
};

// A bracketed paste, delivered whole.
struct Paste {
  std::string text;
  bool operator==(const Paste&) const = default;
};

using InputEvent = std::variant<Key, Paste>;

// Turns the bytes a terminal sends into key presses and pastes. A push parser:
// bytes go in through Feed, events come out, and nothing here reads a clock.
// A sequence cut off at the end of a chunk waits for the next chunk, so how
// the input is chunked never changes the events. Only the caller knows that
// no more bytes came for a while; it then calls Flush, which turns what is
// still pending into events (a lone Esc becomes the Esc key).
class KeyDecoder {
 public:
  std::vector<InputEvent> Feed(std::string_view bytes);
  std::vector<InputEvent> Flush();

  bool HasPending() const { return !pending_.empty() || in_paste_; }
  bool InPaste() const { return in_paste_; }

 private:
  void Drain(std::vector<InputEvent>& out);
  void FeedPaste(std::string_view bytes, std::vector<InputEvent>& out);

  std::string pending_;
  bool in_paste_ = false;
  bool skipping_sequence_ = false;
  std::string paste_;
};

}  // namespace dozurazi::tui
