#include "cli/chat/command_list.h"

#include <algorithm>

#include "cli/ask/terminal_text.h"

namespace dozurazi::cli {

std::vector<chat::CommandRecord> CommandsOfThread(std::vector<chat::CommandRecord> records,
                                                  std::string_view thread_id) {
  if (thread_id.empty()) return records;
  std::erase_if(records,
                [&](const chat::CommandRecord& record) { return record.thread_id != thread_id; });
  return records;
}

std::string RenderCommandList(const std::vector<chat::CommandRecord>& records, bool terminal) {
  std::string out;
  for (const chat::CommandRecord& record : records) {
    out += ForStream(chat::DescribeCommandRecord(record), terminal);
  }
  return out;
}

}  // namespace dozurazi::cli
