#pragma once

#include <string>
#include <string_view>

namespace dozurazi::core {

// `s` without Unicode white space at either end.
std::string_view TrimSpace(std::string_view s);

// Unicode lower case, code point by code point; invalid bytes pass through.
std::string ToLower(std::string_view s);

}  // namespace dozurazi::core
