#pragma once

#include <string>
#include <string_view>

namespace dozurazi::tui {

// The longest start of one line of `s` that fits in `width` display columns.
// Escape sequences are kept whole, also those after the cut, so a closing
// reset still arrives. Tabs become spaces up to the next multiple of 8 and
// other control characters are dropped, so that a line can never move the
// terminal's cursor by itself; invalid bytes become U+FFFD.
std::string CutToWidth(std::string_view s, int width);

}  // namespace dozurazi::tui
