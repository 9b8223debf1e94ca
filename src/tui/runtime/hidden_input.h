#pragma once

// Reading one line typed on the terminal with echo switched off, such as a
// secret the user pastes.

#include <cstddef>
#include <string>

#include "core/error.h"

namespace dozurazi::tui {

// One line typed on the terminal `fd` with echo switched off, without its
// line end; longer than `limit` bytes is an error. The terminal's modes are
// put back on every way out: a normal return, a failure, and a termination
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), which then takes its previous
// action. Ctrl+Z shows the echo again while the process is stopped and hides
// it when it continues. Process-wide state: one prompt at a time.
core::Result<std::string> ReadHiddenLine(int fd, size_t limit);

}  // namespace dozurazi::tui
