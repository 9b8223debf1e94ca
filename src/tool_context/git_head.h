#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dozurazi::tool_context {

// What `git rev-parse --abbrev-ref HEAD` prints in the folder `cwd` ("HEAD"
// for a detached head), read from the repository's own files, without
// starting git, when the repository is laid out the plain way: found by
// walking up from `cwd` on one file system, a `.git` folder (or a `.git` file
// naming one, as a linked worktree has) owned by the user, its HEAD naming a
// branch whose reference file or packed entry exists, or a commit. `env` is the environment the
// command would get ("NAME=value" entries). Outside any repository, an empty
// text. Nothing when anything differs (a GIT_ variable that may change
// what git finds, an unborn branch,
// another owner, another reference store): git decides.
std::optional<std::string> ReadGitHead(const std::string& cwd, const std::vector<std::string>& env);

}  // namespace dozurazi::tool_context
