#pragma once

#include <string>

#include "cli/cmdline/command.h"

namespace dozurazi::cli {

// Completion scripts for the sub-commands and options of the tree under
// `root`, generated from the tree so they never fall out of step with it.
std::string BashCompletion(const Command& root);
std::string ZshCompletion(const Command& root);
std::string FishCompletion(const Command& root);
// Registered for both names, with and without ".exe".
std::string PowerShellCompletion(const Command& root);

// Adds `completion` with its `bash`, `zsh`, `fish` and `powershell` sub-commands to `root`.
void AddCompletionCommand(Command& root);

}  // namespace dozurazi::cli
