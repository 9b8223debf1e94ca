#pragma once

#include <exception>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::client {

// Appends `s` as a JSON string. Text that is not valid UTF-8 is still sent:
// each invalid byte becomes U+FFFD, so a prompt cut inside a character (piped
// input is truncated by bytes) never makes a request fail.
void AppendJsonString(std::string& out, std::string_view s);

// The reason a JSON text failed to parse, without the library's code prefix.
std::string JsonErrorText(const std::exception& e);

// Parses the first JSON value of `text`; data after it is ignored. Strings
// holding invalid UTF-8 are repaired (U+FFFD) instead of failing.
core::Result<nlohmann::ordered_json> ParseFirstJsonValue(std::string_view text);

}  // namespace dozurazi::client
