#pragma once

#include <string>
#include <vector>

#include "cli/cmdline/command.h"
#include "cli/cmdline/invocation.h"

namespace dozurazi::cli {

// Parses `args` (without the program name) against the tree under `root`,
// runs the start-up hook and the selected handler, reports a failure on
// `io.err`, and returns the exit status (0 or 1).
int Run(const Command& root, const std::vector<std::string>& args, const Io& io);

// The whole run of the executable; returns the process exit status.
int Execute(int argc, char** argv);

}  // namespace dozurazi::cli
