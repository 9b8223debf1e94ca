#include "cli/handlers.h"

namespace dozurazi::cli {

// The diagnostics arrive with the doctor command.
core::Status runDoctor(const Invocation&) {
  return core::Fail("not implemented yet");
}

}  // namespace dozurazi::cli
