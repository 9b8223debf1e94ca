#pragma once

#include <span>
#include <string_view>

#include "policy/programs/option_table.h"

// The options of the kubectl installed here, read from its help by
// tools/option-tables/kubectl.py (kubectl_options.cpp is its output).
namespace dozurazi::policy::kubectl_options {

struct CommandOptions {
  std::string_view path;  // "get", "top pod", "config view", ...
  std::span<const OptionSpec> options;
};

// The options every command takes ("kubectl options").
std::span<const OptionSpec> GlobalOptions();

// The read commands' own options.
std::span<const CommandOptions> Commands();

}  // namespace dozurazi::policy::kubectl_options
