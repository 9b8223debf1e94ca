#include <nlohmann/json.hpp>
#include <string>

#include "cli/cmdline/output.h"
#include "cli/handlers.h"
#include "core/build_info.h"
#include "render/logo.h"

namespace dozurazi::cli {
namespace {

constexpr const char* kPlatform =
#ifdef _WIN32
    "windows";
#else
    "linux";
#endif

}  // namespace

std::string VersionJson() {
  nlohmann::ordered_json object;
  object["version"] = core::kVersion;
  object["commit"] = core::kCommit;
  object["platform"] = kPlatform;
  return object.dump() + "\n";
}

core::Status RunVersion(const Invocation& inv) {
  if (inv.options.json) {
    Write(inv.io.out, VersionJson());
    return {};
  }
  if (inv.io.stdout_tty) WriteStyled(inv.io.err, render::LogoANSI("  ") + "\n\n");
  Write(inv.io.out,
        std::string("dozurazi version ") + core::kVersion + " (commit: " + core::kCommit + ")\n");
  return {};
}

}  // namespace dozurazi::cli
