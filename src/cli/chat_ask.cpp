#include "cli/handlers.h"

namespace dozurazi::cli {

// The one-shot turn arrives with the ask mode.
core::Status runChatAsk(const Invocation&) {
  return core::Fail("not implemented yet");
}

}  // namespace dozurazi::cli
