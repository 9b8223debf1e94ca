#include "cli/ask/context_refresh.h"

namespace dozurazi::cli {

// A version probe cut at the end of an ask is tried again by the next one.
void StartContextRefresh() {}

bool RunContextRefreshIfAsked() {
  return false;
}

}  // namespace dozurazi::cli
