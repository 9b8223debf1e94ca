#include "config/local_context_setting.h"

#include "config/history_setting.h"

namespace dozurazi::config {

std::optional<bool> LocalContextSetting(const FileSettings& file) {
  return BoolSetting(file, kLocalContextKey);
}

bool ResolveLocalContext(const SettingsSources& sources) {
  if (sources.global && LocalContextSetting(*sources.global) == false) return false;
  if (sources.project && *sources.project && LocalContextSetting(**sources.project) == false) {
    return false;
  }
  return true;
}

}  // namespace dozurazi::config
