#include "cli/handlers.h"

namespace dozurazi::cli {

// The interactive chat arrives with the chat interface.
core::Status runChatStart(const Invocation&) {
  return core::Fail("not implemented yet");
}

}  // namespace dozurazi::cli
