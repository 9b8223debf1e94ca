// The one option reader: how a grammar reads prefixes, values and unknown
// options, on the cases where a misreading would let an option through.
#include "policy/programs/option_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dozurazi::policy {
namespace {

std::vector<ReadWord> Words(const std::string& text) {
  std::vector<ReadWord> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(ReadWord{w});
  return out;
}

constexpr OptionSpec kTable[] = {
    {"files0-from", '\0', OptionValue::kRequired}, {"field-separator", 't', OptionValue::kRequired},
    {"output", 'o', OptionValue::kRequired},       {"merged", '\0', OptionValue::kFollowing},
    {"lines", 'n', OptionValue::kRequired},
};

// What the reader makes of the words: the options' names and values, the
// operands, or its error.
std::string Read(const std::string& text, OptionSyntax syntax, UnknownOptions unknown) {
  auto found = ReadOptionWords(Words(text), 1, OptionGrammar{{kTable}, syntax, unknown});
  if (!found) return "error: " + found.error();
  std::string out;
  for (const auto& o : found->options) {
    out += o.name + (o.has_value ? "=" + o.value : "") + " ";
  }
  for (size_t i : found->operands) out += "[" + Words(text)[i].text + "] ";
  return out;
}

TEST(OptionReaderTest, GrammarsReadWordsAsTheirPrograms) {
  using S = OptionSyntax;
  using U = UnknownOptions;
  struct Case {
    std::string text;
    S syntax;
    U unknown;
    std::string read;
  };
  const std::vector<Case> cases = {
      // getopt_long: a unique prefix is the option, an ambiguous one an error
      {"sort --files0=list", S::kGnu, U::kSwitches, "files0-from=list "},
      {"sort --fi list", S::kGnu, U::kSwitches, "error: the option '--fi' is ambiguous"},
      {"sort --out x", S::kGnu, U::kSwitches, "output=x "},
      // exact tables take no prefix
      {"git --out x", S::kPosix, U::kRefused, "error: the option '--out' is not allowed"},
      // loose grammars: an unknown option is a switch, and takes no value
      {"sort -r --reverse a", S::kGnu, U::kSwitches, "r reverse [a] "},
      // a value-taking letter ends the cluster; its value may follow
      {"sort -rt, a", S::kGnu, U::kSwitches, "r field-separator=, [a] "},
      {"sort -ro out", S::kGnu, U::kSwitches, "r output=out "},
      // a separate value that looks like an option is refused, a number taken
      {"tail -n -5", S::kGnu, U::kSwitches, "lines=-5 "},
      {"sort -o --files0-from=x", S::kGnu, U::kSwitches,
       "error: the value '--files0-from=x' of '-o' looks like an option (attach it with '=')"},
      {"sort -o", S::kGnu, U::kSwitches, "error: the option '-o' lacks its value"},
      // an option that defaults when nothing follows
      {"git --merged", S::kPosix, U::kRefused, "merged "},
      {"git --merged main", S::kPosix, U::kRefused, "merged=main "},
      {"git --merged -n 1", S::kPosix, U::kRefused, "merged lines=1 "},
      // Go's flag package: one dash, and the options end at the first operand
      {"tf -output x a -lines 2", S::kGoFlag, U::kRefused, "output=x [a] [-lines] [2] "},
      // "--" ends the options everywhere
      {"sort -- -o x", S::kGnu, U::kSwitches, "[-o] [x] "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.text, c.syntax, c.unknown), c.read) << c.text;
  }
}

}  // namespace
}  // namespace dozurazi::policy
