#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dozurazi::core {

// Environment variables by name. Code that decides by the environment takes
// one of these, so tests hand it a table instead of changing the process's.
using EnvMap = std::map<std::string, std::string, std::less<>>;

// This process's environment as it is now, read once from the same entries
// as CurrentEnvironment; an entry without "=" is skipped and of a repeated
// name the first counts, as getenv reads it.
EnvMap ProcessEnvironment();

// This process's environment as "NAME=value" entries, in order and as they
// stand. A child is started from these rather than from an EnvMap, so it
// gets exactly the environment we have (order, repeated names, entries
// without "=") less only what is deliberately taken out.
std::vector<std::string> CurrentEnvironment();

}  // namespace dozurazi::core
