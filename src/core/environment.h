#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::core {

// Environment variables by name. Code that decides by the environment takes
// one of these, so tests hand it a table instead of changing the process's.
using EnvMap = std::map<std::string, std::string, std::less<>>;

// What separates the entries of a list of paths in a variable (KUBECONFIG).
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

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
//
// Windows compares names without regard to case ("Path" is PATH), so there
// the names are stored upper-cased and of names that differ only in case the
// first counts, as GetEnvironmentVariableW finds it. Look names up in upper
// case ("PATH", "USERPROFILE"), which finds them on both platforms. The
// "=C:=C:\dir" entries, where Windows keeps each drive's current folder, are
// not variables and are left out (a child still gets them through
// CurrentEnvironment).
EnvMap ProcessEnvironment();

// One variable of this process's environment as it is now, or nothing when
// it is not set: getenv on Linux; on Windows the system's own (wide) copy
// as UTF-8, found without regard to case, where getenv would give the
// C runtime's copy in the ANSI code page.
std::optional<std::string> LookupEnv(std::string_view name);

// This process's environment as "NAME=value" entries, in order and as they
// stand. A child is started from these rather than from an EnvMap, so it
// gets exactly the environment we have (order, repeated names, entries
// without "=") less only what is deliberately taken out.
std::vector<std::string> CurrentEnvironment();

}  // namespace dozurazi::core
