#pragma once

// The API token line of `auth login` from standard input: one line from a
// pipe or file; on a terminal the runtime's hidden line input reads it.

#include <cstddef>
#include <string>

namespace dozurazi::cli {

// The longest token line accepted, in bytes, not counting its line end.
inline constexpr size_t kMaxTokenLineBytes = size_t{64} * 1024;

// The first line of `fd`: the text up to the first line feed (or the end of
// input), without a carriage return before it. No line at all (empty input,
// a line longer than `limit`, a read failure) gives the empty text: the
// caller then reports that the token is missing.
std::string ReadPipedLine(int fd, size_t limit = kMaxTokenLineBytes);

}  // namespace dozurazi::cli
