#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dozurazi::executor {

// The step after a safe row matched: it looks at what would really run and can
// only refuse. Text rules (no control or invisible characters, comments,
// expansions other than $NAME, unquoted braces or parentheses, wildcards that
// could become options), then the words as bash reads them, and for the six
// direct tools also as the direct route's splitter reads them, each judged by
// the program's own rules (program_rules.h). Returns the refusal sentence, or
// nothing when the command may run.
std::optional<std::string> HardenedRefusal(std::string_view command);

}  // namespace dozurazi::executor
