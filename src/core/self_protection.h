#pragma once

#include "core/error.h"

namespace dozurazi::core {

// Keeps the API token in this process's memory out of reach of the commands
// it runs for the service and of crash dumps: the process becomes
// non-dumpable (so another process of the same user can neither attach to it
// nor read /proc/PID/mem or /proc/PID/environ) and writes no core file
// (RLIMIT_CORE 0). Programs it starts are dumpable again after their exec,
// as usual. Called first thing in main.
Status ProtectThisProcess();

}  // namespace dozurazi::core
