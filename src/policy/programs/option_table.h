#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "policy/reader/read_words.h"

namespace dozurazi::policy {

// Whether an option takes a value and how the program reads it.
enum class OptionValue {
  kNone,      // a switch; Go's parsers also take "--switch=false"
  kRequired,  // "--name=v", or the next word whatever it looks like
  kOptional,  // only an attached value: "--name=v" ("-Nv" for a letter)
};

// One option a program knows: its long name (no dashes; empty if it has
// none) and its one-letter form ('\0' if it has none).
struct OptionSpec {
  std::string_view name;
  char letter = '\0';
  OptionValue value = OptionValue::kNone;
};

// An option found in the words, matched exactly against a table.
struct FoundOption {
  const OptionSpec* known = nullptr;
  std::string value;  // empty when it has none
  bool has_value = false;
  size_t word = 0;
};

struct ReadOptions {
  std::vector<FoundOption> options;
  std::vector<size_t> operands;  // word indexes
};

// The tables one command accepts, searched in order (command, then global).
using OptionTables = std::vector<std::span<const OptionSpec>>;

// How the program's own parser reads its words.
enum class OptionSyntax {
  kPosix,   // "--name[=v]", "-abc" clusters, "-nVALUE" (git, pflag: kubectl, helm)
  kGoFlag,  // "-name" and "--name" alike, "-name=v"; options end at the first operand (terraform)
};

// Reads words[start...] against `tables`, every option matched exactly; an
// option that no table knows, or one without its value, is an error phrase
// ("the option '--x' is not allowed"). "--" ends the options.
std::expected<ReadOptions, std::string> ReadExactOptions(const std::vector<ReadWord>& words,
                                                         size_t start, const OptionTables& tables,
                                                         OptionSyntax syntax);

// Whether `found` holds an option of that long name.
bool Has(const ReadOptions& found, std::string_view name);

// The first option of that long name, or nullptr.
const FoundOption* Find(const ReadOptions& found, std::string_view name);

}  // namespace dozurazi::policy
