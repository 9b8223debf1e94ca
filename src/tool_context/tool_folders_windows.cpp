#include "tool_context/tool_folders.h"

#include <algorithm>

namespace dozurazi::tool_context {

std::vector<std::string> ToolHomes(const core::EnvLookup& env) {
  // Go's client libraries on Windows look in %HOME%, %HOMEDRIVE%%HOMEPATH%
  // and %USERPROFILE%, and take the first that holds a configuration.
  std::vector<std::string> homes;
  auto add = [&homes](std::string home) {
    if (!home.empty() && std::find(homes.begin(), homes.end(), home) == homes.end()) {
      homes.push_back(std::move(home));
    }
  };
  add(env("HOME").value_or(""));
  std::string drive = env("HOMEDRIVE").value_or("");
  std::string path = env("HOMEPATH").value_or("");
  if (!drive.empty() && !path.empty()) add(drive + path);
  add(env("USERPROFILE").value_or(""));
  return homes;
}

std::string UserCacheFolder(const core::EnvLookup& env) {
  if (auto local = env("LOCALAPPDATA"); local && !local->empty()) return *local;
  if (auto profile = env("USERPROFILE"); profile && !profile->empty()) {
    return *profile + "\\AppData\\Local";
  }
  return "";
}

std::string DefaultGCloudConfigFolder(const core::EnvLookup& env) {
  // gcloud's own rule: %APPDATA%\gcloud, else the system drive's \gcloud.
  if (auto appdata = env("APPDATA"); appdata && !appdata->empty()) return *appdata + "\\gcloud";
  std::string drive = env("SystemDrive").value_or("");
  return (drive.empty() ? std::string("C:") : drive) + "\\gcloud";
}

}  // namespace dozurazi::tool_context
