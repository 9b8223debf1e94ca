#include "cli/command.h"
#include "cli/handlers.h"
#include "cli/help.h"
#include "cli/output.h"

namespace dozurazi::cli {

core::Status runRoot(const Invocation& inv) {
  if (inv.options.prompt.empty() && inv.words.empty() && inv.io.stdin_tty) {
    Write(inv.io.out, RenderHelp(*inv.command));
    return {};
  }
  Invocation ask = inv;
  if (!inv.options.prompt.empty()) {
    ask.words.clear();
    ask.words.push_back(inv.options.prompt);
    ask.words.insert(ask.words.end(), inv.words.begin(), inv.words.end());
  }
  // The root command does not declare these; keep them empty on this path.
  ask.options.thread.clear();
  ask.options.entity.clear();
  return runChatAsk(ask);
}

}  // namespace dozurazi::cli
