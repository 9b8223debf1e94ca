#pragma once

#include <memory>

#include "cli/cmdline/command.h"

namespace dozurazi::cli {

// The whole command tree of the program, handlers attached.
std::unique_ptr<Command> NewRootCommand();

}  // namespace dozurazi::cli
