#pragma once

#include <string>
#include <string_view>

namespace dozurazi::core {

// What becomes of a control character in text from outside.
enum class ControlChars {
  kReplace,  // shown as U+FFFD, so the reader sees something was there
  kDrop,     // left out
};

// Text from outside (the service, a command's output) made safe for a
// terminal: invalid UTF-8 becomes U+FFFD (one per run of bad bytes), and every
// control character but line feed and tab (C0 with CR, DEL, and the C1
// controls U+0080..U+009F) is replaced or dropped, so the text cannot move the
// cursor, retitle the window or change colours. When replacing, a CR directly
// before an LF is kept (a CRLF line end); when dropping, it goes like any CR.
std::string NeutralizeControls(std::string_view text, ControlChars mode);

}  // namespace dozurazi::core
