#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dozurazi::executor {

// Why the program found for the bash route must not run it, if it must not:
// on Windows the bash.exe in the system folder (and its WindowsApps alias)
// starts WSL, which runs the command in Linux with its own files and home,
// where none of the policy's checks look. Never on POSIX.
std::optional<std::string> ForeignShell(std::string_view program_path);

}  // namespace dozurazi::executor
