#pragma once

// The two halves of a confinement: the plan the supervisor makes before the
// command's clone (it may allocate and open files), and the steps the
// command's child takes from it before exec (raw system calls only, on
// memory the plan already holds).

#include "core/error.h"
#include "core/process/confinement.h"
#include "core/process/process_fd.h"

namespace dozurazi::core::process_detail {

struct ConfinementPlan {
  bool active = false;
  int reads = -1;            // the client's read layer (ReadLayer), or -1
  Fd writes;                 // the run's write layer; none without Landlock
  bool seccomp = false;      // load the socket filter
  int last_capability = 63;  // the highest capability number this kernel knows
};

// Builds the run's write layer from `confinement.writable` (each path opened
// as an O_PATH descriptor, added and closed again). Fails only when the
// kernel offers Landlock and refuses to make a ruleset.
Result<ConfinementPlan> PrepareConfinement(const Confinement& confinement);

// In the command's child: no new privileges, no capabilities, the ruleset,
// the filter. Returns 0, or -1 with errno set by the step that failed.
long ApplyConfinement(const ConfinementPlan& plan);

}  // namespace dozurazi::core::process_detail
