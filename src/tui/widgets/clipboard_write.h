#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::tui {

// The OSC 52 sequence that asks the terminal to put `text` on the system
// clipboard. It travels with the screen's own output, so it also works over
// SSH, where no clipboard tool of this machine could reach the user's.
std::string ClipboardSequence(std::string_view text);

// Hands `text` to the first of wl-copy (under Wayland), xclip and xsel found
// on the search path, on its standard input. Such a tool stays behind on
// purpose to serve the selection, so only its start is waited for, at most
// `timeout`. Fails with "no clipboard tool found" when none is installed.
// On Windows the text goes on the system clipboard itself, waiting at most
// `timeout` for another program to let go of it.
core::Status CopyWithTool(std::string_view text,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

}  // namespace dozurazi::tui
