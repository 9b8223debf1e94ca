#include "cli/ask/command_question.h"

#include "cli/ask/terminal_text.h"
#include "core/unicode_text.h"

namespace dozurazi::cli {

std::string QuestionText(const chat::CommandProposal& proposal) {
  return "\n[Confirm " + NeutralizeControls(proposal.tool_type) + ": " +
         NeutralizeControls(proposal.command) + "]\n  route " + proposal.route + ", folder " +
         NeutralizeControls(proposal.working_folder) + ", sandbox " + proposal.sandbox + "\n";
}

std::optional<chat::UserAnswer> ParseAnswerLine(std::string_view line) {
  std::string_view answer = core::TrimSpace(line);
  if (answer.empty()) return std::nullopt;
  switch (answer.front()) {
    case 'y':
    case 'Y':
      return chat::UserAnswer::kRun;
    case 'n':
    case 'N':
    case '\x1b':
      return chat::UserAnswer::kDecline;
    case 'a':
    case 'A':
      return chat::UserAnswer::kAllowForSession;
    default:
      return std::nullopt;
  }
}

}  // namespace dozurazi::cli
