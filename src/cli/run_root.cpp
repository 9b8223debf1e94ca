#include "cli/cmdline/command.h"
#include "cli/cmdline/help.h"
#include "cli/cmdline/output.h"
#include "cli/handlers.h"

namespace dozurazi::cli {

core::Status RunRootWith(const Invocation& inv, const Handler& ask) {
  if (inv.options.version) return RunVersion(inv);
  if (inv.options.prompt.empty() && inv.words.empty() && inv.io.stdin_tty) {
    Write(inv.io.out, RenderHelp(*inv.command));
    return {};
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
