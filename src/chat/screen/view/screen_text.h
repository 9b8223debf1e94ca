#pragma once

#include <string>
#include <string_view>

namespace dozurazi::chat {

// Service text made safe for the chat screen: invalid UTF-8 replaced, and
// every control character but line feed and tab (C0 with CR, DEL, C1)
// dropped, as the Markdown renderer does, so a reply, a tool's output or a
// thread link cannot move the cursor or change the terminal's state.
std::string ScreenText(std::string_view text);

}  // namespace dozurazi::chat
