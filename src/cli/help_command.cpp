#include <string>

#include "cli/cmdline/command.h"
#include "cli/cmdline/help.h"
#include "cli/cmdline/output.h"
#include "cli/handlers.h"

namespace dozurazi::cli {

core::Status RunHelp(const Invocation& inv) {
  const Command& root = inv.command->Root();
  const Command* target = &root;
  for (const std::string& word : inv.words) {
    const Command* child = target->FindChild(word);
    if (child == nullptr) {
      Write(inv.io.out, "Unknown help topic \"" + word + "\"\n" + RenderUsage(root));
      return {};
    }
    target = child;
  }
  Write(inv.io.out, RenderHelp(*target));
  return {};
}

}  // namespace dozurazi::cli
