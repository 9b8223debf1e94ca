#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "policy/reader/read_words.h"

namespace dozurazi::policy {

// How a program reads its options, enough to tell options, their values and
// operands apart. Getting a value-taking option wrong only makes the next word
// look like an operand, which the rules treat with more suspicion, so the
// tables list every value-taking option that matters.
struct OptionGrammar {
  std::string_view short_with_value;      // letters whose value is attached or the next word
  std::string_view short_attached_value;  // letters whose value can only be attached
  std::vector<std::string_view> long_with_value;  // names (no dashes) whose value may follow
  bool abbreviations = false;  // GNU getopt_long and git accept unambiguous prefixes
  bool go_flags = false;       // Go's flag package: "-name" is a long option too
};

struct ParsedOption {
  std::string name;  // one letter for a short option, the name without dashes for a long one
  bool is_long = false;
  bool has_value = false;
  std::string value;
  size_t word = 0;  // index of the word that holds the option
};

struct ParsedArgs {
  std::vector<ParsedOption> options;
  std::vector<size_t> operands;  // word indexes
};

// Parses words[start...] (options may come after operands, as GNU permutes
// them; "--" ends the options).
ParsedArgs ParseArgs(const std::vector<ReadWord>& words, size_t start, const OptionGrammar& g);

// Whether any option is `long_name` (or, with abbreviations, a prefix of it
// that is not itself one of `exact_ok`), or the short letter `letter`.
bool HasOption(const ParsedArgs& args, std::string_view long_name, char letter = '\0',
               bool abbreviations = false, const std::vector<std::string_view>& exact_ok = {});

}  // namespace dozurazi::policy
