#include "executor/command_limits.h"

namespace dozurazi::executor {

// The job object's limits: see command_limits.h for the figures and for the
// Linux limits Windows has no counterpart of.
void SetCommandLimits(core::ProcessOptions& options) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  options.memory_limit_bytes = 1024 * kMiB;
  options.cpu_limit_seconds = 60;
}

}  // namespace dozurazi::executor
