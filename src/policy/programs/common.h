#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "policy/reader/read_words.h"

// Helpers shared by the per-program rules.
namespace dozurazi::policy {

using Words = std::vector<ReadWord>;
using Refusal = std::optional<std::string>;

inline Refusal Blocked(std::string sentence) {
  return "Command blocked: " + std::move(sentence);
}

// The word at `i` in lower case, or "" past the end.
std::string WordAt(const Words& w, size_t i);

bool In(std::initializer_list<std::string_view> names, std::string_view s);

Refusal NotReadOnlySubcommand(std::string_view tool, std::string_view what);

// "<phrase> for '<tool> <command>'." from an option reader's error phrase.
Refusal RefusedOption(std::string_view tool, std::string_view command, std::string_view phrase);

// The programs with their own rule files.
Refusal Kubectl(const Words& w);
Refusal Helm(const Words& w);
Refusal Git(const Words& w);
Refusal Terraform(const Words& w);
Refusal GCloud(const Words& w);
Refusal Aws(const Words& w);

}  // namespace dozurazi::policy
