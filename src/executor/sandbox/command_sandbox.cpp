#include "executor/sandbox/command_sandbox.h"

#include <filesystem>
#include <system_error>

#include "executor/sandbox/credential_stores.h"
#include "executor/sandbox/read_layer_cache.h"
#include "executor/sandbox/writable_folders.h"

namespace dozurazi::executor {
namespace fs = std::filesystem;
namespace {

// A cache folder inside a tool's own folder in the home folder (~/.kube for
// ~/.kube/cache, ~/.aws for ~/.aws/cli/cache) is made when that folder
// exists, as the tool would make it itself; a tool that was never set up
// here gets nothing new, and nothing is made in the shared ~/.config or
// ~/.cache, or outside the home folder.
void MakeMissing(const std::string& folder, const std::string& home) {
  std::error_code ec;
  if (fs::exists(folder, ec)) return;
  auto rel = fs::path(folder).lexically_relative(home);
  if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") return;
  fs::path anchor = fs::path(home) / *rel.begin();
  if (anchor == fs::path(folder) || anchor.filename() == ".config" ||
      anchor.filename() == ".cache" || !fs::is_directory(anchor, ec)) {
    return;
  }
  fs::create_directories(folder, ec);
  if (!ec) fs::permissions(folder, fs::perms::owner_all, ec);
}

}  // namespace

core::Result<core::Confinement> CommandConfinement(Route route, const SandboxPlace& place) {
  std::vector<std::string> denied;
  for (Store store : AllStores()) {
    if (RouteReadsStore(route, store)) continue;
    auto paths = StorePaths(store, place.home, place.env);
    denied.insert(denied.end(), paths.begin(), paths.end());
  }
  core::Confinement c;
  c.no_network = !RouteUsesNetwork(route);
  auto reads = SharedReadLayer(denied, c.no_network);
  if (!reads) return std::unexpected(reads.error());
  c.reads = std::move(*reads);
  c.writable = {"/dev/null", place.temp_dir};
  for (const auto& folder : WritableFolders(route, place.home, place.env)) {
    MakeMissing(folder, place.home);
    c.writable.push_back(folder);
  }
  c.writable.insert(c.writable.end(), place.also_writable.begin(), place.also_writable.end());
  return c;
}

std::vector<WallPart> WallParts(const core::ConfinementSupport& s) {
  std::string landlock = "Landlock " + std::to_string(s.landlock_abi);
  return {
      {"files", s.Files(), s.Files() ? landlock : "needs Landlock"},
      {"network", s.Network(), s.Network() ? "" : "needs Landlock 4 and seccomp"},
      {"signals", s.Signals(), s.Signals() ? "" : "needs Landlock 6"},
      {"capabilities", s.Capabilities(), s.Capabilities() ? "" : "needs no_new_privs"},
  };
}

std::string WallSummary(const core::ConfinementSupport& support) {
  std::string text;
  for (const auto& part : WallParts(support)) {
    if (!text.empty()) text += ", ";
    text += part.name + (part.given ? " ✓" : " ✗");
    if (!part.detail.empty()) text += " (" + part.detail + ")";
  }
  return text;
}

std::optional<std::string> MissingWallRefusal(const core::ConfinementSupport& support) {
  std::string missing;
  for (const auto& part : WallParts(support)) {
    if (part.given) continue;
    if (!missing.empty()) missing += ", ";
    missing += part.name + " (" + part.detail + ")";
  }
  if (missing.empty()) return std::nullopt;
  return "Command refused: the setting sandbox: required asks for the kernel's wall, and "
         "this kernel does not give " +
         missing + ".";
}

}  // namespace dozurazi::executor
