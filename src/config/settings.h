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

// Where the effective endpoint came from.
enum class EndpointSource { kOverride, kEnvironment, kProjectFile, kGlobalFile, kDefault };

// The effective endpoint and what the user should hear about it.
struct EndpointChoice {
  std::string endpoint{};
  EndpointSource source = EndpointSource::kDefault;
  // The project file's `endpoint`, when it would have changed the outcome but
  // the global settings do not list it under `trusted_endpoints`.
  std::optional<std::string> ignored_project_endpoint{};
};

// Makes `path` the global settings file for the rest of the run (the
// `--config` option); empty restores the default file. Credentials stay in
// the configuration folder either way.
void SetGlobalConfigFile(std::string path);

// ~/.config/dozurazi, or $XDG_CONFIG_HOME/dozurazi when that variable holds
// an absolute path (except while only the folder under the home exists), or
// "getting home directory: %w".
core::Result<std::string> GetConfigDir();
// Creates the configuration folder and missing parents, owner-only (700).
core::Status EnsureConfigDir();
// The global settings file: the one set by SetGlobalConfigFile, else
// config.yaml in the configuration folder.
core::Result<std::string> GetConfigPath();

// The project settings file, as an absolute path for messages.
std::string ProjectConfigPath();

// Fails at once, naming the file, when the global or the project settings
// file exists but is not a regular file or is too large to be one of ours;
// reading such a file later would otherwise be skipped without a word. A
// file named by SetGlobalConfigFile must exist.
core::Status CheckSettingsFiles();

// Why the global settings file, which exists, cannot be used, naming it:
// "PATH: line L, column C: why" for a syntax error, "open PATH: Permission
// denied" and the like otherwise; nullopt when it reads or is absent. The
// lookups go on without such a file, so the commands say this out loud.
std::optional<std::string> GlobalSettingsProblem();

core::Result<Config> Load();
// `Load` without the project file's `endpoint`, trusted or not: the view a
// login writes back, so a cloned repository never decides where later runs
// from other folders send the token.
core::Result<Config> LoadToSave();
core::Result<std::optional<ProjectConfig>> LoadProjectConfig();
// Replaces the global settings file with `config`'s two keys; the user's
// `trusted_endpoints` list and `history` switch are kept. A new file gets
// mode 644, an existing one (or a symbolic link's target) keeps its mode. An
// existing file that cannot be read or parsed is left byte for byte as it
// was, and the error gives the problem.
core::Status SaveGlobalConfig(const Config& config);

EndpointChoice ChooseEffectiveEndpoint(std::string_view override_value);
std::string GetEffectiveEndpoint(std::string_view override_value);
core::Result<std::string> GetEffectiveAccountUUID(std::string_view override_value);

enum class LocalCommandMode;
// The `local_commands` mode (local_commands_setting.h) for this run.
core::Result<LocalCommandMode> GetEffectiveLocalCommandMode(std::string_view override_value);

// Whether chat requests describe the installed tools (`local_context`).
bool GetEffectiveLocalContext();

}  // namespace dozurazi::config
