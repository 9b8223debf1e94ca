#include <string>

#include "cli/cmdline/output.h"
#include "cli/handlers.h"
#include "core/build_info.h"
#include "render/logo.h"

namespace dozurazi::cli {

core::Status RunVersion(const Invocation& inv) {
  if (inv.io.stdout_tty) WriteStyled(inv.io.err, render::LogoANSI("  ") + "\n\n");
  Write(inv.io.out,
        std::string("dozurazi version ") + core::kVersion + " (commit: " + core::kCommit + ")\n");
  return {};
}

}  // namespace dozurazi::cli
