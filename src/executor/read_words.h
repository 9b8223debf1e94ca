#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::executor {

// One word of a command as a program would receive it.
struct ReadWord {
  std::string text;         // after quote removal and $'...' decoding
  bool plain = true;        // written without quotes, escapes or expansions
  bool opaque = false;      // holds a $NAME whose value the text does not show
  bool glob = false;        // holds an unquoted wildcard
  bool glob_risky = false;  // ...at its start or in an option, so it could expand to an option
};

struct BashReading {
  std::vector<ReadWord> words;
  bool unterminated = false;  // an open quote: bash refuses to run the text at all
};

// Reads a single simple command the way bash -c would, refusing (with the
// sentence to show) the constructs the policy does not allow: comments,
// expansions other than $NAME and ${NAME}, unquoted braces and parentheses,
// $"..." and $'...' escapes that produce control characters.
std::expected<BashReading, std::string> ReadAsBash(std::string_view text);

// The direct route's reading (SplitShellWords) as ReadWords; nothing when the
// splitter fails, since the direct route then runs nothing.
std::expected<std::vector<ReadWord>, std::string> ReadAsSplitter(std::string_view text);

}  // namespace dozurazi::executor
