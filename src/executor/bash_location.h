#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/environment.h"

namespace dozurazi::executor {

// The bash the bash route runs: the first one on the search path (this
// process's Path when none is given). On Windows, when the Path has none or
// only WSL's launcher (which ForeignShell refuses), and no search path was
// given, Git for Windows' own bash: a default install puts neither bash nor
// its tools on the Path.
std::optional<std::string> FindBash(std::optional<std::string_view> search_path = std::nullopt);

// A program of the direct route (cat for a file read) by its name: on the
// search path; on Windows, when the Path has none and no search path was
// given, the one in Git for Windows' usr\bin.
std::optional<std::string> FindRouteProgram(std::string_view program,
                                            std::optional<std::string_view> search_path);

// Where Git for Windows' bash.exe may be, in the order to try: under the
// install folder its registry key names, then the standard install folders
// (%ProgramW6432%, %ProgramFiles%, %ProgramFiles(x86)%, and the per-user
// %LOCALAPPDATA%\Programs). Its bin\bash.exe puts Git's usr\bin (cat, grep,
// ...) on the Path of what it runs. Plain text, testable anywhere.
std::vector<std::string> GitBashCandidates(std::optional<std::string> registry_install_path,
                                           const core::EnvMap& env);

}  // namespace dozurazi::executor
