#pragma once

// The Windows console hands keys over as records of UTF-16 characters; the
// key decoder reads UTF-8 bytes as a terminal sends them. This is the step
// between, kept free of the system's types so that it is tested everywhere.

#include <cstdint>
#include <string>

namespace dozurazi::tui {

// The part of a console key record that carries text.
struct ConsoleKey {
  bool down = true;
  uint16_t virtual_key = 0;
  char16_t unit = 0;  // one UTF-16 code unit, 0 for none
  uint16_t repeat = 1;
};

// Windows' virtual key code of Alt (VK_MENU).
inline constexpr uint16_t kAltVirtualKey = 0x12;

// Turns the characters of console key records into UTF-8. With escape
// sequences switched on for input, the console sends every key, and every
// byte of a sequence, as a key press; releases are skipped, except Alt's,
// which carries a character typed as Alt and digits on the number pad. A
// character outside the Basic Multilingual Plane comes as two records (a
// surrogate pair), which may arrive in separate reads: the first half waits
// for the second. A half without its partner becomes U+FFFD.
class ConsoleKeyText {
 public:
  void Add(const ConsoleKey& key, std::string& out);
  // The input ended: a first half still waiting becomes U+FFFD.
  void Finish(std::string& out);

 private:
  void AddUnit(char16_t unit, std::string& out);
  char16_t high_ = 0;
};

}  // namespace dozurazi::tui
