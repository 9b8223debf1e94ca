#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/cmdline/command.h"

namespace dozurazi::cli {

// The edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The sub-command of `root` that a one-word question most likely misspells:
// the nearest name within two edits, the first in tree order on a tie. None
// for a word that is far from every name.
std::optional<std::string> MisspelledCommand(const Command& root, std::string_view word);

// "unknown command "doctr"; did you mean "doctor"? ..." for the error path.
std::string MisspelledCommandMessage(std::string_view word, std::string_view command);

}  // namespace dozurazi::cli
