#pragma once

// The one-shot's question before a local command runs (`local_commands:
// ask`): asked on the controlling terminal, whatever stdin and stdout are,
// since those belong to the pipe the answer goes to.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chat/turn/consent.h"
#include "core/context.h"

namespace dozurazi::cli {

class CommandQuestion {
 public:
  virtual ~CommandQuestion() = default;
  // The user's answer; nullopt when there is no terminal to ask on. A turn
  // that ends while the question waits is a decline.
  virtual std::optional<chat::UserAnswer> Ask(const chat::CommandProposal& proposal,
                                              const core::Context& ctx) = 0;
};

// The question's text, neutralised for a terminal.
std::string QuestionText(const chat::CommandProposal& proposal);
inline constexpr std::string_view kQuestionPrompt =
    "Run it? [y] yes, [n] no, [a] always this text in this session, [e] why allowed: ";

// What a typed line answers: y, n, a (any case) or Esc; nullopt for `e` and
// anything else, which ask again.
std::optional<chat::UserAnswer> ParseAnswerLine(std::string_view line);

// Asks on the controlling terminal (/dev/tty): the text on `err` when it is
// that terminal (`err_tty`), else on the terminal itself; the answer is a
// line typed there, so the terminal's modes are never changed.
std::unique_ptr<CommandQuestion> NewTerminalQuestion(std::FILE* err, bool err_tty);

}  // namespace dozurazi::cli
