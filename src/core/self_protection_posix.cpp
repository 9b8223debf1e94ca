#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/self_protection.h"

namespace dozurazi::core {

Status ProtectThisProcess() {
  struct rlimit no_core {
    0, 0
  };
  if (::setrlimit(RLIMIT_CORE, &no_core) != 0) {
    return Fail("turning off core files: " + std::string(std::strerror(errno)));
  }
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return Fail("making the process non-dumpable: " + std::string(std::strerror(errno)));
  }
  return {};
}

}  // namespace dozurazi::core
