#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "policy/reader/read_words.h"

namespace dozurazi::policy {

// The home folder that `~` and $HOME stand for, as bash finds it: $HOME when
// set (an empty value gives an empty home, which the reader refuses), else the
// user's entry in the password database. On Windows %USERPROFILE%, written
// with `/`.
std::string HomeFolder();

// Tilde and pathname expansion of the reader's words, in bash's order: the
// words the program receives, and so the words that are judged and run.
std::expected<std::vector<std::string>, std::string> ExpandWords(
    const std::vector<ShellWord>& words, std::string_view home);

}  // namespace dozurazi::policy
