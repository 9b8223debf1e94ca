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
// The same, decoding into `out` (empty on entry); on false `out` holds
// whatever was decoded so far and is to be discarded.
bool ScanFlatObjectInto(std::string_view text, JsonObject& out);

}  // namespace dozurazi::client
