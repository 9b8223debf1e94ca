#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dozurazi::policy {

// Splits a command line into words the way the direct route reads it: runs of
// space, tab, CR and LF separate words; single quotes are literal; double
// quotes group, with a backslash making the next character literal (and
// dropped); outside quotes a backslash does the same; touching pieces form one
// word; "#" at the start of a word comments out the rest of the line.
core::Result<std::vector<std::string>> SplitShellWords(std::string_view text);

}  // namespace dozurazi::policy
