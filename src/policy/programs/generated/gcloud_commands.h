#pragma once

#include <span>
#include <string_view>

// The read commands of the gcloud installed here and their flags, read from
// its completion tree by tools/option-tables/gcloud.py (gcloud_commands.cpp
// is its output).
namespace dozurazi::policy::gcloud_commands {

// Global flags, space-separated; a trailing '=' marks one that takes a value.
extern const std::string_view kGlobalFlags;

// One line per read command: "group ... verb|flag flag= ...", in chunks of
// whole lines (one literal would be longer than compilers promise to take).
extern const std::span<const std::string_view> kReadCommands;

}  // namespace dozurazi::policy::gcloud_commands
