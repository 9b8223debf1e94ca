#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chat/turn/command_record.h"

namespace dozurazi::cli {

// The records of `chat history --commands`, oldest first, those of
// `thread_id` alone when it is not empty.
std::vector<chat::CommandRecord> CommandsOfThread(std::vector<chat::CommandRecord> records,
                                                  std::string_view thread_id);

// The listing for a person; the service's texts in it neutralised on a
// terminal.
std::string RenderCommandList(const std::vector<chat::CommandRecord>& records, bool terminal);

}  // namespace dozurazi::cli
