#pragma once

// The kernel's wall for one command, made from the tables of this folder:
// read everything but the stores the command's program may not read, write
// only beneath its private temporary folder, the null device and the cache
// folders its program needs, and no network on the bash route and git.

#include <optional>
#include <string>
#include <vector>

#include "core/environment.h"
#include "core/error.h"
#include "core/process/confinement.h"
#include "executor/sandbox/route.h"

namespace dozurazi::executor {

struct SandboxPlace {
  std::string home;      // the user's home folder
  core::EnvMap env;      // the client's environment, for the variables that move stores
  std::string temp_dir;  // the command's private temporary folder
  // More folders to write beneath (a caller's own fixtures; none in use).
  std::vector<std::string> also_writable;
};

// Makes missing cache folders inside the route's program's own folder
// (where that folder exists, as the program would itself), then the
// confinement. Fails only when the
// kernel refuses to make a Landlock ruleset it offers.
core::Result<core::Confinement> CommandConfinement(Route route, const SandboxPlace& place);

// One protection of the wall and whether this kernel gives it.
struct WallPart {
  std::string name;  // "files", "network", "signals", "capabilities"
  bool given = false;
  std::string detail;  // "Landlock 6"; or what is missing: "needs Landlock 4 and seccomp"
};

std::vector<WallPart> WallParts(const core::ConfinementSupport& support);

// "files ✓ (Landlock 6), network ✓, signals ✓, capabilities ✓"; a missing
// part reads "network ✗ (needs Landlock 4 and seccomp)".
std::string WallSummary(const core::ConfinementSupport& support);

// Under `sandbox: required`, the refusal when a part is missing: which.
std::optional<std::string> MissingWallRefusal(const core::ConfinementSupport& support);

}  // namespace dozurazi::executor
