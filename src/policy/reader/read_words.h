#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy {

// One word of a command as the program receives it. Every expansion is done
// (or the text refused) before any rule sees a word, so the rules judge `text`
// alone; `plain` (no quotes, escapes or expansions) and `glob` (an unquoted
// wildcard before expansion) only tell the first word's checks how it was
// written.
struct ReadWord {
  std::string text;
  bool plain = true;
  bool glob = false;
};

// One word as bash reads it, before tilde and pathname expansion: the text
// after quote removal, with each byte marked literal when it was quoted or
// escaped (a quoted `*` is no wildcard), whether it begins with a home-folder
// tilde (`~` alone or `~/...`), and whether it holds an unquoted wildcard.
struct ShellWord {
  std::string text;
  std::vector<bool> literal;  // one flag per byte of `text`
  bool plain = true;          // written without quotes, escapes or expansions
  bool tilde = false;         // text[0] is an unquoted `~` that names the home folder
  bool glob = false;          // holds an unquoted `*`, `?` or `[`
};

enum class ReadFailure {
  kRefused,        // a construct the reader does not take (the reason says which)
  kUnclosedQuote,  // bash refuses to run such a text at all
};

struct ReadError {
  ReadFailure kind = ReadFailure::kRefused;
  std::string reason;  // one sentence for the user
};

// Reads one simple command the way `bash -c` would: quotes, backslashes and
// $'...' decoded. Refused: operators, comments, unquoted braces and
// parentheses, every `$` expansion but $HOME and ${HOME} (given as `home`),
// $"...", tilde forms other than `~` and `~/`, control characters (also
// through $'...' escapes), and an unclosed quote. A backslash at the very end is
// a literal backslash, as bash reads it.
std::expected<std::vector<ShellWord>, ReadError> ReadShellWords(std::string_view text,
                                                                std::string_view home);

}  // namespace dozurazi::policy
