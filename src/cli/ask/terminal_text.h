#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dozurazi::cli {

// Text from the service with every control character but line feed, tab and
// the CR of a CRLF (C0, DEL, C1) and every invalid byte sequence replaced by
// U+FFFD, so that a reply cannot move the cursor, retitle the window or
// change colours.
std::string NeutralizeControls(std::string_view text);

// The service's text as it should reach a stream: neutralised for a
// terminal, byte for byte into a pipe or file.
std::string ForStream(std::string_view text, bool is_terminal);

// The service's streamed pieces as they should reach a stream, like
// ForStream, except that on a terminal a CR ending one piece is held back
// until the next piece shows whether an LF follows it: a CRLF split between
// two pieces is still a line end.
class StreamedText {
 public:
  explicit StreamedText(bool is_terminal) : terminal_(is_terminal) {}
  std::string Next(std::string_view piece);

 private:
  bool terminal_;
  bool held_cr_ = false;
};

// Writes and flushes at once through the output layer (output.h), so a
// streamed piece reaches the reader as it arrives; false when the write
// failed (the reader went away, the disk is full).
bool WriteNow(std::FILE* stream, std::string_view text);
// The same for our own styled text, whose escape sequences pass.
bool WriteStyledNow(std::FILE* stream, std::string_view text);

}  // namespace dozurazi::cli
