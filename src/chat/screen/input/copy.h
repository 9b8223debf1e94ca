#pragma once

#include <string>

#include "chat/screen/model/model.h"
#include "core/error.h"
#include "tui/runtime/command.h"

namespace dozurazi::chat {

// Copies the newest reply of the service (never a notice of the chat) as raw
// Markdown, two ways: the terminal's own clipboard sequence, written to
// `terminalFd` between frames (it reaches the user's machine over SSH too),
// and this machine's clipboard tool, by the returned background command.
// The terminal never says whether it took the text, so the status bar says
// "Sent 1,234 characters to the terminal's clipboard" until the tool
// reports success ("Copied 1,234 characters"). Without a reply the status
// bar says there is nothing to copy.
tui::Cmd CopyNewestReply(Model& m);

// The clipboard tool's answer: confirms the copy it belongs to, while its
// notice still shows.
void NoteClipboardCopy(Model& m, const ClipboardCopiedMsg& copied);

// Hands the text to this machine's clipboard tool (wl-copy, xclip, xsel);
// fails when there is none, which the chat does not show, since the
// terminal's sequence went out as well.
core::Status copyToClipboard(const std::string& text);

}  // namespace dozurazi::chat
