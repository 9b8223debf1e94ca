#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy {

// Why the step after a safe row refused a text.
struct HardeningRefusal {
  std::string reason;  // one sentence for the user
  // The direct route's own splitting failure ("EOF found when expecting
  // closing quote"), when the splitter cannot read the text either; that route
  // reports it as "parsing command: ...".
  std::optional<std::string> parse_error;
};

// The step after a safe row matched: it reads the text once, as bash would
// (read_words.h), expands `~` and wildcards itself (word_expansion.h), and
// judges the words that will run: the first must be an allowed read program,
// the program's own rules (program_rules.h), devices, FIFOs and /proc
// (special_files.h), credential stores (secret_paths.h). A text whose first
// word is one of the six direct tools must also split into the very same
// words by the direct route's splitter, so either route runs what was judged.
// Returns those words, or the refusal.
std::expected<std::vector<std::string>, HardeningRefusal> HardenedWords(std::string_view command);

// HardenedWords' refusal sentence alone, or nothing when the command may run.
std::optional<std::string> HardenedRefusal(std::string_view command);

}  // namespace dozurazi::policy
