#pragma once

#include <optional>
#include <string_view>
#include "client/json_value.h"

namespace dozurazi::client {

// A fast path for the common shape of event data: one JSON object whose
// values are texts, booleans or null. Gives nothing for anything else
// (numbers, nesting, invalid JSON or UTF-8), which the general parser then
// decides; what it accepts, it decodes exactly as the general parser would.
std::optional<JsonObject> ScanFlatObject(std::string_view text);

}  // namespace dozurazi::client
