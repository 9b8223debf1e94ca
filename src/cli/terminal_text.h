#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dozurazi::cli {

// Text from the service with every control character but line feed and tab
// (C0, DEL, C1) and every invalid byte sequence replaced by U+FFFD, so that
// a reply cannot move the cursor, retitle the window or change colours.
std::string NeutralizeControls(std::string_view text);

// The service's text as it should reach a stream: neutralised for a
// terminal, byte for byte into a pipe or file.
std::string ForStream(std::string_view text, bool is_terminal);

// Writes and flushes at once, so a streamed piece reaches the reader as it
// arrives; false when the reader went away (a closed pipe).
bool WriteNow(std::FILE* stream, std::string_view text);

}  // namespace dozurazi::cli
