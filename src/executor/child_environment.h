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
std::vector<std::string> CommandEnvironment(const std::vector<std::string>& base,
                                            const std::optional<std::string>& path);

}  // namespace dozurazi::executor
