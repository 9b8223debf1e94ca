#include <string>

#include "cli/command.h"
#include "cli/handlers.h"
#include "cli/help.h"
#include "cli/output.h"

namespace dozurazi::cli {

core::Status runHelp(const Invocation& inv) {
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
