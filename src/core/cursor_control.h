#pragma once

#include <optional>
#include <string_view>

namespace dozurazi::core {

// Whether a terminal of this TERM moves the cursor and erases lines. "dumb"
// (Emacs' shell, some CI logs) prints escape sequences as text, so nothing
// that redraws in place (a spinner, the full screen) may run there. An unset
// TERM is no verdict: a Windows console has none.
bool HasCursorControl(std::optional<std::string_view> term);

// The same for this process's TERM.
bool TerminalHasCursorControl();

}  // namespace dozurazi::core
