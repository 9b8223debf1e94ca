#pragma once

// Character classes the scrubber's rules share. ASCII only: every shape it
// looks for is written in ASCII, and bytes of other scripts are never part
// of one.

#include <string_view>

namespace dozurazi::executor {

constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters of a key name (snake, kebab or camel case).
constexpr bool IsKeyChar(char c) {
  return IsAlnum(c) || c == '_' || c == '-';
}

constexpr bool IsBase64Char(char c) {
  return IsAlnum(c) || c == '+' || c == '/' || c == '=';
}

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

constexpr bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

inline bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace dozurazi::executor
