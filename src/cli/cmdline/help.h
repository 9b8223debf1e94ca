#pragma once

#include <string>
#include <vector>

#include "cli/cmdline/command.h"

namespace dozurazi::cli {

// The option lines of one section ("Flags:" or "Global Flags:"), aligned in
// two columns, in the given order, each ending in a line feed.
std::string RenderFlagLines(const std::vector<Flag>& flags);

// The usage text: from "Usage:" to the end, ending in a line feed.
std::string RenderUsage(const Command& command);

// The full help: the long text (the short one when there is none), an empty
// line, then the usage text.
std::string RenderHelp(const Command& command);

}  // namespace dozurazi::cli
