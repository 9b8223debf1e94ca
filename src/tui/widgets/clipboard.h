#pragma once

#include <chrono>
#include <string>

#include "core/error.h"

namespace dozurazi::tui {

// The text on the system clipboard, read with the first tool found on the
// search path: wl-paste under Wayland, then xclip, then xsel. Each runs as a
// short-lived process that is killed when `timeout` passes (an X server that
// does not answer must not hang the chat). Fails with "no clipboard tool
// found" when none is installed.
core::Result<std::string> ReadSystemClipboard(
    std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

}  // namespace dozurazi::tui
