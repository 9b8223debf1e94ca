#pragma once

#include <cstddef>
#include <string_view>

#include "chat/screen/model/model.h"

namespace dozurazi::chat {

// The most the input holds, in bytes: as much as a one-shot question takes
// from a pipe, so a log pasted here is not cut sooner than one piped in.
inline constexpr size_t kInputLimitBytes = size_t{256} * 1024;

// A paste (bracketed, or the clipboard by Ctrl+V) goes into the input, in
// every state of the chat: during a turn as when idle, and from scroll mode,
// which it leaves. What does not fit is cut at a character boundary and the
// status bar says how much arrived.
void InsertPaste(Model& m, std::string_view text);

}  // namespace dozurazi::chat
