#pragma once

#include <any>
#include <concepts>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "tui/runtime/keys.h"

namespace dozurazi::tui {

// One message for a model's Update. Any copyable type can be a message, so a
// model defines its own with a plain struct (`struct streamEventMsg {...};`)
// and asks for it with As<T>(). An empty Msg is never delivered.
class Msg {
 public:
  Msg() = default;
  template <typename T>
  requires(!std::same_as<std::decay_t<T>, Msg>) Msg(T value)
      : value_(std::move(value)) {}  // NOLINT: implicit on purpose

  bool empty() const { return !value_.has_value(); }
  template <typename T>
  bool Is() const {
    return value_.type() == typeid(T);
  }
  // The message as a T, or null when it is another kind.
  template <typename T>
  const T* As() const {
    return std::any_cast<T>(&value_);
  }

 private:
  std::any value_;
};

// The messages the runtime itself sends.
using KeyMsg = Key;      // a key press
using PasteMsg = Paste;  // a bracketed paste (also the clipboard text on Ctrl+V)

// The terminal size in cells: once at start and after every resize.
struct WindowSizeMsg {
  int width = 0;
  int height = 0;
};

}  // namespace dozurazi::tui
