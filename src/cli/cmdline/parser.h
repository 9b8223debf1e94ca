#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cmdline/command.h"
#include "cli/cmdline/invocation.h"
#include "core/error.h"

namespace dozurazi::cli {

// The outcome of parsing a command line against the tree. `command` is set
// even when parsing fails, since the error report shows that command's usage.
struct ParsedCommandLine {
  const Command* command = nullptr;
  Options options;
  std::vector<std::string> words;
  bool help = false;
  std::optional<core::Error> error;
};

// Parses `args` (without the program name). The command is found first:
// leading words that name a sub-command select it, skipping options and
// their values; the first other word stops the search. Then every remaining
// token is parsed against the selected command's options, so options may
// stand anywhere, before or after the words. "--" ends the options.
ParsedCommandLine ParseCommandLine(const Command& root, const std::vector<std::string>& args);

}  // namespace dozurazi::cli
