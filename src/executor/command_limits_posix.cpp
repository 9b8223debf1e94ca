#include "executor/command_limits.h"

#include <sys/resource.h>

namespace dozurazi::executor {

void SetCommandLimits(core::ProcessOptions& options) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  options.limits = {
      {RLIMIT_DATA, 1024 * kMiB, 1024 * kMiB},
      {RLIMIT_FSIZE, 128 * kMiB, 128 * kMiB},
      {RLIMIT_CPU, 60, 65},
      {RLIMIT_CORE, 0, 0},
  };
}

}  // namespace dozurazi::executor
