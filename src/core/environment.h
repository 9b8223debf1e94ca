#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::core {

// Environment variables by name. Code that decides by the environment takes
// one of these, so tests hand it a table instead of changing the process's.
using EnvMap = std::map<std::string, std::string, std::less<>>;

// Whether two environment variable names name the same variable: exactly
// equal on POSIX; on Windows the system ignores letter case (`Path` is
// PATH), so a variable we take out or replace must be matched the same way.
inline bool SameVariableName(std::string_view a, std::string_view b) {
#ifdef _WIN32
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
#else
  return a == b;
#endif
}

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
