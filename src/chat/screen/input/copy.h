#pragma once

#include <string>

#include "chat/screen/model/model.h"
#include "core/error.h"
#include "tui/runtime/command.h"

namespace dozurazi::chat {

// Copies the newest assistant message (a notice of the chat included) as raw
// Markdown, two ways: the terminal's own clipboard sequence, written to
// `terminalFd` between frames (it reaches the user's machine over SSH too),
// and this machine's clipboard tool, by the returned background command. The
// status bar confirms it ("Copied 1,234 characters") until the next key.
// Nothing happens without an assistant message.
tui::Cmd CopyNewestReply(Model& m);

// Hands the text to this machine's clipboard tool (wl-copy, xclip, xsel);
// fails when there is none, which the chat does not show, since the
// terminal's sequence went out as well.
core::Status copyToClipboard(const std::string& text);

}  // namespace dozurazi::chat
