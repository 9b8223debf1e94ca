#include "cli/ask/command_question.h"

namespace dozurazi::cli {
namespace {

// The console is not asked yet on Windows: `ask` refuses there as it does
// without a terminal, which is the safe side of the setting.
class NoQuestion final : public CommandQuestion {
 public:
  std::optional<chat::UserAnswer> Ask(const chat::CommandProposal&, const core::Context&) override {
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<CommandQuestion> NewTerminalQuestion(std::FILE*, bool) {
  return std::make_unique<NoQuestion>();
}

}  // namespace dozurazi::cli
