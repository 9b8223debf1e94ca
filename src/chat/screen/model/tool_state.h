#pragma once

#include <string_view>

namespace dozurazi::chat {

// Where one tool activity stands. kUnknown is a state this client has no
// name for (or none yet); the record keeps its text beside it for display.
enum class ToolState { kUnknown, kRunning, kDone, kError, kCancelled };

// The one conversion from a status's text: "running", "done", "error" and
// "cancelled"; any other text is kUnknown.
ToolState ParseToolState(std::string_view text);

// The text of a known state; empty for kUnknown.
std::string_view ToolStateName(ToolState state);

}  // namespace dozurazi::chat
