#include "cli/cmdline/command.h"
#include "cli/cmdline/help.h"
#include "cli/cmdline/output.h"
#include "cli/command_typo.h"
#include "cli/handlers.h"

namespace dozurazi::cli {

core::Status RunRootWith(const Invocation& inv, const Handler& ask) {
  if (inv.options.version) return RunVersion(inv);
  if (inv.options.prompt.empty() && inv.words.empty() && inv.io.stdin_tty) {
    Write(inv.io.out, RenderHelp(*inv.command));
    return {};
  }
  // A lone word close to a command name is far likelier a typo than a
  // question; sending it would cost a turn and show a puzzling answer.
  if (inv.options.prompt.empty() && inv.words.size() == 1) {
    if (std::optional<std::string> command = MisspelledCommand(*inv.command, inv.words[0])) {
      return core::Fail(MisspelledCommandMessage(inv.words[0], *command));
    }
  }
  Invocation ask_inv = inv;
  if (!inv.options.prompt.empty()) {
    ask_inv.words.clear();
    ask_inv.words.push_back(inv.options.prompt);
    ask_inv.words.insert(ask_inv.words.end(), inv.words.begin(), inv.words.end());
  }
  // The root command does not declare these; keep them empty on this path.
  ask_inv.options.thread.clear();
  ask_inv.options.entity.clear();
  return ask(ask_inv);
}

core::Status runRoot(const Invocation& inv) {
  return RunRootWith(inv, runChatAsk);
}

}  // namespace dozurazi::cli
