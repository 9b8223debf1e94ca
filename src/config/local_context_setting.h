#pragma once

// The setting `local_context`: whether each chat request describes the
// installed tools (their versions, kubectl's context, gcloud's project, the
// git branch). With `local_context: false` no tool is probed and the request
// carries the operating system, shell and working folder alone. A project
// file may turn it off, never on.

#include <optional>
#include <string_view>

#include "config/settings_resolve.h"

namespace dozurazi::config {

inline constexpr std::string_view kLocalContextKey = "local_context";

// The setting as written in a parsed settings file: nullopt when absent or
// not one of true/false, yes/no, on/off (any case).
std::optional<bool> LocalContextSetting(const FileSettings& file);

// True unless the global file or the project file says `local_context:
// false`.
bool ResolveLocalContext(const SettingsSources& sources);

}  // namespace dozurazi::config
