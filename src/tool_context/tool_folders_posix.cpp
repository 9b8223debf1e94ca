#include "tool_context/tool_folders.h"

#include "core/paths.h"

namespace dozurazi::tool_context {

std::vector<std::string> ToolHomes(const core::EnvLookup& env) {
  auto home = env("HOME").value_or("");
  if (home.empty()) return {};
  return {home};
}

std::string UserCacheFolder(const core::EnvLookup& env) {
  if (auto xdg = env("XDG_CACHE_HOME"); xdg && xdg->starts_with('/')) return *xdg;
  if (auto home = env("HOME"); home && !home->empty()) return core::JoinPath(*home, ".cache");
  return "";
}

std::string DefaultGCloudConfigFolder(const core::EnvLookup& env) {
  if (auto home = env("HOME"); home && !home->empty()) {
    return core::JoinPath(*home, ".config/gcloud");
  }
  return "";
}

}  // namespace dozurazi::tool_context
