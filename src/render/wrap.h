#pragma once

#include <string>
#include <string_view>

namespace dozurazi::render {

// Word wrap to `width` display columns: breaks at spaces and after hyphens,
// keeps existing line breaks, drops the spaces at a break and never splits a
// word (a longer word stands alone on a longer line). Escape sequences take no
// columns; colours still open at a break are closed at the line end and
// reopened on the next line, so borders drawn around the lines stay clean.
// A width below 1 leaves the text unchanged.
std::string WordWrap(std::string_view text, int width);

// Breaks every line wider than `width` columns at the last character that
// fits, whatever it is (a character wider than the whole width stands alone).
std::string HardWrap(std::string_view text, int width);

}  // namespace dozurazi::render
