#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace dozurazi::client {

// A fast path for the common shape of event data: one JSON object whose
// values are texts, booleans or null. Gives nothing for anything else
// (numbers, nesting, invalid JSON or UTF-8), which the general parser then
// decides; what it accepts, it decodes exactly as the general parser would.
std::optional<nlohmann::json> ScanFlatObject(std::string_view text);

}  // namespace dozurazi::client
