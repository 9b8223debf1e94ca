#include "tui/runtime/console_keys.h"

namespace dozurazi::tui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUTF8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void ConsoleKeyText::Add(const ConsoleKey& key, std::string& out) {
  if (key.unit == 0) return;
  if (!key.down && key.virtual_key != kAltVirtualKey) return;
  // A record for a held key may stand for several presses.
  const int presses = key.repeat == 0 ? 1 : key.repeat;
  for (int i = 0; i < presses; ++i) AddUnit(key.unit, out);
}

void ConsoleKeyText::AddUnit(char16_t unit, std::string& out) {
  if (high_ != 0) {
    const char16_t high = high_;
    high_ = 0;
    if (IsLow(unit)) {
      AppendUTF8(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00), out);
      return;
    }
    AppendUTF8(kReplacement, out);
  }
  if (IsHigh(unit)) {
    high_ = unit;
  } else if (IsLow(unit)) {
    AppendUTF8(kReplacement, out);
  } else {
    AppendUTF8(unit, out);
  }
}

void ConsoleKeyText::Finish(std::string& out) {
  if (high_ == 0) return;
  high_ = 0;
  AppendUTF8(kReplacement, out);
}

}  // namespace dozurazi::tui
