#pragma once

#include <string>
#include <string_view>

namespace dozurazi::core {

// `s` without Unicode white space at either end.
std::string_view TrimSpace(std::string_view s);

// Unicode lower case, code point by code point; invalid bytes pass through.
std::string ToLower(std::string_view s);

// Lower case of the ASCII letters only, for protocol words and program names.
std::string ToLowerASCII(std::string_view s);

// Equal but for the case of ASCII letters (header names, JSON keys).
bool EqualFoldASCII(std::string_view a, std::string_view b);

}  // namespace dozurazi::core
