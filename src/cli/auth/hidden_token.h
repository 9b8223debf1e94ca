#pragma once

#include <string>

namespace dozurazi::cli {

// From now on nothing the program writes shows `token`: a service or a
// gateway that echoes it in an error body, a reply that quotes it, a
// `--json` line carrying either. Every login's token counts (the stored
// one and one being logged in with).
void HideTokenInOutput(std::string token);

}  // namespace dozurazi::cli
