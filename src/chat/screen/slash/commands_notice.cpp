#include "chat/screen/slash/commands_notice.h"

#include "chat/screen/view/screen_text.h"

namespace dozurazi::chat {
namespace {

// A code span keeps the command's `*` and `_` from turning into emphasis;
// one with a backtick of its own has to go as it is.
std::string Literal(const std::string& text) {
  std::string safe = ScreenText(text);
  for (char& c : safe) {
    if (c == '\n') c = ' ';
  }
  if (safe.find('`') != std::string::npos) return safe;
  return "`" + safe + "`";
}

}  // namespace

std::string FormatSessionCommands(const std::vector<CommandRecord>& records,
                                  std::string_view mode) {
  std::string out = "**Local commands of this session** (mode " + std::string(mode) + ")\n\n";
  if (records.empty()) return out + "None yet.";
  for (const CommandRecord& record : records) {
    std::string what = record.outcome;
    if (record.exit_status) what += ", exit " + std::to_string(*record.exit_status);
    out += "- " + Literal(record.command) + " — " + what + ", decided by " + record.decided_by;
    if (!record.reason.empty()) out += ": " + ScreenText(record.reason);
    out += "\n";
  }
  return out + "\n`chat history --commands` lists every session's.";
}

}  // namespace dozurazi::chat
