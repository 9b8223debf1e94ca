#pragma once

#include <string>

namespace dozurazi::chat {

// How far the kernel walls in a local command on this machine, as the user
// sees it and the record keeps it; "none" where nothing beyond the process
// limits holds it. The one place that asks the executor.
std::string SandboxLevel();

}  // namespace dozurazi::chat
