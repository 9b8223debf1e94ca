#pragma once

#include <string_view>

namespace dozurazi::config {

// The fixed prefix of the service's API tokens: "<prefix><account>_<key>".
inline constexpr std::string_view kTokenPrefix = "vxl_";

}  // namespace dozurazi::config
