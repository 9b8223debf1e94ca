#pragma once

// The errors both transports (http_transfer_curl.cpp, http_transfer_winhttp.cpp)
// give, worded once, so a user reads the same text on either platform.

#include <string>
#include <string_view>

#include "client/http_transfer.h"
#include "core/error.h"

namespace dozurazi::client {

// `s` in double quotes, with `"` and `\` escaped.
std::string QuoteForError(std::string_view s);

// parse "URL": invalid URL
core::Error InvalidURLError(std::string_view url);

// Only http and https are spoken: "unsupported protocol scheme \"ftp\"".
core::Status CheckScheme(std::string_view scheme);

// METHOD "URL": cause
core::Error RequestError(const HttpRequest& request, std::string_view cause);

}  // namespace dozurazi::client
