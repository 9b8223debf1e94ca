#pragma once

#include <string_view>

namespace dozurazi::executor {

// Whose rules a command runs under: the program of the direct route, or the
// bash route for everything else (coreutils, grep, awk, jq, ...).
enum class Route { kBash, kKubectl, kHelm, kAws, kGcloud, kTerraform, kGit };

// The route of a direct-route program's name; any other name is kBash.
Route RouteOf(std::string_view program);

// The cloud tools talk to their services; the bash route and git get no network.
bool RouteUsesNetwork(Route route);

}  // namespace dozurazi::executor
