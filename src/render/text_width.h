#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::render {

// Length of the terminal escape sequence starting at s[i] (CSI, OSC or a
// two-byte escape), or 0 when s[i] does not start one. A sequence cut off by
// the end of the text runs to the end.
size_t EscapeSequenceLength(std::string_view s, size_t i);

// True for an SGR sequence that clears every attribute ("\x1b[0m", "\x1b[m").
bool IsSGRReset(std::string_view sequence);

// One step through a text: an escape sequence (zero columns) or one grapheme
// cluster with its display width (an emoji sequence, a flag or a character
// with its marks is one unit; an emoji sequence takes two columns). Invalid
// bytes are one column each, like the replacement character a terminal
// shows for them.
struct TextUnit {
  size_t length = 0;
  int columns = 0;
  bool escape = false;
};
TextUnit NextTextUnit(std::string_view s, size_t i);

// Length of the run of printable ASCII (0x20..0x7E) that starts `s`.
size_t PrintableASCIIPrefix(std::string_view s);

// Display columns of one line, skipping escape sequences; wide characters
// count two, combining marks and other zero-width characters none.
int DisplayWidth(std::string_view line);

// Widest line of a block of lines.
int BlockWidth(std::string_view text);

// Number of code points (each invalid byte counting as one).
size_t CharCount(std::string_view s);

// The first `n` code points of `s`.
std::string_view FirstChars(std::string_view s, size_t n);

std::string StripEscapes(std::string_view s);

// The lines of `text`, split at each line feed; a final line feed gives a last
// empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace dozurazi::render
