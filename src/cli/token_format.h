#pragma once

namespace dozurazi::cli {

// The fixed prefix of the service's API tokens: "<prefix><account>_<key>".
inline constexpr const char* kTokenPrefix = "vxl_";

}  // namespace dozurazi::cli
