#pragma once

#include <functional>
#include <map>
#include <string>

namespace dozurazi::core {

// Environment variables by name. Code that decides by the environment takes
// one of these, so tests hand it a table instead of changing the process's.
using EnvMap = std::map<std::string, std::string, std::less<>>;

// This process's environment as it is now; an entry without "=" is skipped.
EnvMap ProcessEnvironment();

}  // namespace dozurazi::core
