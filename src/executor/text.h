#pragma once

#include <string_view>

namespace dozurazi::executor {

// `s` without leading and trailing Unicode white space.
std::string_view TrimSpace(std::string_view s);

}  // namespace dozurazi::executor
