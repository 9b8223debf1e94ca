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
  kNone,       // a switch; Go's parsers also take "--switch=false"
  kRequired,   // "--name=v", or the next word
  kOptional,   // only an attached value: "--name=v" ("-Nv" for a letter)
  kFollowing,  // "--name=v" or the next word; alone at the end, none (git's
               // options that default to HEAD, such as 'git branch --merged')
};

// One option a program knows: its long name (no dashes; empty if it has
// none) and its one-letter form ('\0' if it has none).
struct OptionSpec {
  std::string_view name;
  char letter = '\0';
  OptionValue value = OptionValue::kNone;
};

// An option found in the words.
struct FoundOption {
  const OptionSpec* known = nullptr;  // nullptr: an option no table names (loose grammars only)
  std::string name;                   // the table's name, or the word's own without dashes
  std::string value;                  // empty when it has none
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
  kGnu,     // kPosix, and a unique prefix of a long name stands for it (getopt_long)
  kGoFlag,  // "-name" and "--name" alike, "-name=v"; options end at the first operand (terraform)
};

// What an option that no table names means.
enum class UnknownOptions {
  kRefused,   // the exact tables of the cloud and version-control tools
  kSwitches,  // the small tools: their tables name every option that takes a
              // value or is refused, and any other option is a harmless switch
};

struct OptionGrammar {
  OptionTables tables;
  OptionSyntax syntax = OptionSyntax::kPosix;
  UnknownOptions unknown = UnknownOptions::kRefused;
};

// The one option reader: reads words[start...] as `grammar` says, options
// may come after operands (as GNU and pflag permute them), "--" ends the
// options. An option the grammar refuses, an ambiguous prefix, or an option
// without its value is an error phrase ("the option '--x' is not allowed").
std::expected<ReadOptions, std::string> ReadOptionWords(const std::vector<ReadWord>& words,
                                                        size_t start, const OptionGrammar& grammar);

// ReadOptionWords with exact tables: every option must be one they name.
std::expected<ReadOptions, std::string> ReadExactOptions(const std::vector<ReadWord>& words,
                                                         size_t start, const OptionTables& tables,
                                                         OptionSyntax syntax);

// Whether `found` holds an option of that long name (or, when the table
// gives it no long name, of that letter).
bool Has(const ReadOptions& found, std::string_view name);
bool HasLetter(const ReadOptions& found, char letter);

// The first option of that long name, or nullptr.
const FoundOption* Find(const ReadOptions& found, std::string_view name);

}  // namespace dozurazi::policy
