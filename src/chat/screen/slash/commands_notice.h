#pragma once

#include <string>
#include <vector>

#include "chat/turn/command_record.h"

namespace dozurazi::chat {

// The `/commands` notice: this session's local commands, oldest first, as
// Markdown; the service's texts made safe for the screen and each command
// kept literal.
std::string FormatSessionCommands(const std::vector<CommandRecord>& records, std::string_view mode);

}  // namespace dozurazi::chat
