#pragma once

// Settings files and the effective endpoint and account. Every lookup reads
// the files again: nothing is cached.

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::config {

// The service's default API base URL (no trailing slash: request paths are
// appended to it directly).
inline constexpr std::string_view kDefaultEndpoint = "https://api.vexlar.ai";

// The global settings record.
struct Config {
  std::string Endpoint{};
  std::string DefaultAccountUUID{};
  bool operator==(const Config&) const = default;
};

// The per-project settings record (".dozurazi/config.yaml").
struct ProjectConfig {
  std::string AccountUUID{};
  std::string Cluster{};
  std::string EntityName{};
  bool operator==(const ProjectConfig&) const = default;
};

// Makes `path` the global settings file for the rest of the run (the
// `--config` option); empty restores the default file. Credentials stay in
// the configuration folder either way.
void SetGlobalConfigFile(std::string path);

// ~/.config/dozurazi, or "getting home directory: %w".
core::Result<std::string> GetConfigDir();
// Creates the configuration folder and missing parents, owner-only (700).
core::Status EnsureConfigDir();
// The global settings file: the one set by SetGlobalConfigFile, else
// config.yaml in the configuration folder.
core::Result<std::string> GetConfigPath();

core::Result<Config> Load();
core::Result<std::optional<ProjectConfig>> LoadProjectConfig();
// Replaces the global settings file (mode 644) with `config`'s two keys.
core::Status SaveGlobalConfig(const Config& config);

std::string GetEffectiveEndpoint(std::string_view override_value);
core::Result<std::string> GetEffectiveAccountUUID(std::string_view override_value);

}  // namespace dozurazi::config
