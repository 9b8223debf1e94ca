#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dozurazi::executor {

// The environment a service-requested command runs with: the client's, with
// helpers that a planted file or variable could turn into running a program
// switched off (git's fsmonitor, optional locks and prompts; pagers and
// prompts of the cloud tools; BASH_ENV, ENV, LESSOPEN, LESSCLOSE,
// GIT_EXTERNAL_DIFF removed), and PATH replaced when `path` is given.
// `base` is core::CurrentEnvironment(): entries, not an EnvMap, so what is
// not taken out reaches the command exactly as the client has it.
std::vector<std::string> CommandEnvironment(const std::vector<std::string>& base,
                                            const std::optional<std::string>& path);

}  // namespace dozurazi::executor
