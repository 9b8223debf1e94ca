#pragma once

// Reading the API token for `auth login` from standard input: one line from a
// pipe or file, or one line typed on a terminal with echo switched off.

#include <cstddef>
#include <string>

#include "core/error.h"

namespace dozurazi::cli {

// The longest token line accepted, in bytes, not counting its line end.
inline constexpr size_t kMaxTokenLineBytes = size_t{64} * 1024;

// The first line of `fd`: the text up to the first line feed (or the end of
// input), without a carriage return before it. No line at all (empty input,
// a line longer than `limit`, a read failure) gives the empty text: the
// caller then reports that the token is missing.
std::string ReadPipedLine(int fd, size_t limit = kMaxTokenLineBytes);

// One line typed on the terminal `fd` with echo switched off, without its
// line end. The terminal's modes are put back on every way out: a normal
// return, a failure, and a termination signal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), which then takes its previous action. Ctrl+Z shows the echo
// again while the process is stopped and hides it when it continues.
// Process-wide state: one prompt at a time.
core::Result<std::string> ReadHiddenLine(int fd, size_t limit = kMaxTokenLineBytes);

}  // namespace dozurazi::cli
