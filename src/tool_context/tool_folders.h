#pragma once

#include <string>
#include <vector>

#include "core/files/file_stamp.h"

// Where the tools keep their configuration and where our cache lives, as
// each platform names them (tool_folders_posix.cpp, tool_folders_windows.cpp).
namespace dozurazi::tool_context {

// The folders a Go tool may take for the user's home (kubectl's `.kube`
// lies in one of them), in its order of preference; none when none is set.
std::vector<std::string> ToolHomes(const core::EnvLookup& env);

// The user's folder for caches: $XDG_CACHE_HOME when that is an absolute
// path, else ~/.cache; on Windows %LOCALAPPDATA%. Empty when neither is known.
std::string UserCacheFolder(const core::EnvLookup& env);

// gcloud's configuration folder when CLOUDSDK_CONFIG does not name one:
// ~/.config/gcloud, on Windows %APPDATA%\gcloud; empty when it cannot be named.
std::string DefaultGCloudConfigFolder(const core::EnvLookup& env);

}  // namespace dozurazi::tool_context
