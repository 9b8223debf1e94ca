#pragma once

#include <string>
#include <string_view>

#include "render/color_profile.h"

namespace dozurazi::render {

// The bordered error box shown at the end of the transcript: title, message,
// an empty line and a hint. As wide as its longest line; with a `width` above
// 0 the message and the hint are wrapped so the box fits in that many columns.
std::string FormatError(std::string_view message, ColorProfile profile, int width = 0);

// The message as the box shows it. A service's status error
// ("unexpected status %d: %s") keeps its status, the reason phrase and one
// line of its body: the title or first text of an HTML page (a proxy's 502),
// the first line of any other, cut to 120 characters. Other messages are
// unchanged.
std::string ErrorBoxMessage(std::string_view message);

// The hint for an error message, from the first matching entry of a fixed table
// (case-insensitive substring tests); never empty. A status error of 429
// gets the rate-limit hint.
std::string_view getErrorHint(std::string_view message);

}  // namespace dozurazi::render
