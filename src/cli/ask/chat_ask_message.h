#pragma once

#include <string>
#include <vector>

namespace dozurazi::cli {

// The question of a one-shot turn: the words joined by single spaces and
// trimmed, then the piped text after two line feeds (or the piped text alone).
std::string BuildAskMessage(const std::vector<std::string>& words, const std::string& piped);

}  // namespace dozurazi::cli
