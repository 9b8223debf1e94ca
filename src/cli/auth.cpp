#include "cli/handlers.h"

namespace dozurazi::cli {

// Login, logout and status arrive with the authentication commands.
core::Status runLogin(const Invocation&) {
  return core::Fail("not implemented yet");
}
core::Status runLogout(const Invocation&) {
  return core::Fail("not implemented yet");
}
core::Status runStatus(const Invocation&) {
  return core::Fail("not implemented yet");
}

}  // namespace dozurazi::cli
