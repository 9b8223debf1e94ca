#pragma once

#include <string>
#include <string_view>

namespace dozurazi::cli {

// How `auth status` shows the stored token, counted in bytes: more than 20
// bytes, the first 12 and the last 8 around "..."; 4 to 20 bytes, the first
// 4 and "..."; shorter (only a hand-edited file has such a token), "***",
// which shows none of it.
std::string MaskToken(std::string_view token);

}  // namespace dozurazi::cli
