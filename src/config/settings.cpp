#include "config/settings.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "config/endpoint_trust.h"
#include "config/file_io.h"
#include "config/history_setting.h"
#include "config/local_commands_setting.h"
#include "config/local_context_setting.h"
#include "config/settings_resolve.h"
#include "config/stream_idle_setting.h"
#include "core/environment.h"
#include "core/paths.h"

namespace dozurazi::config {
namespace {

// Relative to the working folder, joined with the platform's separator: the
// path is shown in messages.
const std::string& ProjectConfigFile() {
  static const std::string path = core::JoinPath(".dozurazi", "config.yaml");
  return path;
}

std::mutex g_config_file_mutex;
std::string g_config_file;  // set by --config; empty = the default file

std::string GlobalConfigFile() {
  std::lock_guard lock(g_config_file_mutex);
  return g_config_file;
}

Environment ReadEnvironment() {
  Environment env;
  for (const char* name : {"VEXLAR_ENDPOINT", "VEXLAR_ACCOUNT_UUID", "VEXLAR_DEFAULT_ACCOUNT_UUID",
                           "VEXLAR_LOCAL_COMMANDS"}) {
    if (std::optional<std::string> value = core::LookupEnv(name)) env[name] = std::move(*value);
  }
  return env;
}

core::Result<FileSettings> ReadSettingsFile(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) return core::Fail(text.error());
  auto parsed = ParseSettingsYAML(*text);
  if (!parsed) return core::Fail(path + ": " + parsed.error().message());
  return parsed;
}

// Reads both files and the environment afresh for one lookup.
SettingsSources ReadSources() {
  SettingsSources sources;
  sources.env = ReadEnvironment();
  if (auto path = GetConfigPath()) {
    if (auto global = ReadSettingsFile(*path)) sources.global = std::move(*global);
  }
  if (PathExists(ProjectConfigFile())) sources.project = ReadSettingsFile(ProjectConfigFile());
  return sources;
}

}  // namespace

void SetGlobalConfigFile(std::string path) {
  std::lock_guard lock(g_config_file_mutex);
  g_config_file = std::move(path);
}

core::Result<std::string> GetConfigDir() {
  auto home = core::HomeDir();
  if (!home) return core::Fail(core::Wrap("getting home directory", home.error()));
  std::string home_dir = core::JoinPath(core::JoinPath(*home, ".config"), "dozurazi");
#ifndef _WIN32
  // XDG_CONFIG_HOME moves the folder, but a user who set it after the folder
  // was made under the home keeps that one until they move it themselves:
  // nothing is moved or copied behind their back.
  std::optional<std::string> xdg = core::LookupEnv("XDG_CONFIG_HOME");
  if (xdg && core::IsAbsolutePath(*xdg)) {
    std::string xdg_dir = core::JoinPath(*xdg, "dozurazi");
    if (xdg_dir != home_dir && !PathExists(xdg_dir) && PathExists(home_dir)) return home_dir;
    return xdg_dir;
  }
#endif
  return home_dir;
}

core::Status EnsureConfigDir() {
  auto dir = GetConfigDir();
  if (!dir) return core::Fail(dir.error());
  return MakeDirs(*dir, 0700);
}

core::Result<std::string> GetConfigPath() {
  if (std::string custom = GlobalConfigFile(); !custom.empty()) return custom;
  auto dir = GetConfigDir();
  if (!dir) return core::Fail(dir.error());
  return core::JoinPath(*dir, "config.yaml");
}

std::string ProjectConfigPath() {
  std::error_code ignored;
  std::filesystem::path cwd = std::filesystem::current_path(ignored);
  if (cwd.empty()) return ProjectConfigFile();
  return (cwd / ".dozurazi" / "config.yaml").string();
}

std::optional<std::string> GlobalSettingsProblem() {
  auto path = GetConfigPath();
  if (!path) return std::nullopt;
  auto read = ReadSettingsFile(*path);
  if (!read) {
    if (read.error().IsNotFound()) return std::nullopt;
    return read.error().message();
  }
  // A value the program cannot use is skipped like the whole file would be.
  if (auto idle = StreamIdleTimeoutSetting(*read); !idle) {
    return *path + ": " + idle.error().message();
  }
  return std::nullopt;
}

core::Status CheckSettingsFiles() {
  if (std::string custom = GlobalConfigFile(); !custom.empty() && !PathPresent(custom)) {
    return core::Fail("reading settings: " + custom + ": no such file");
  }
  std::vector<std::string> paths = {ProjectConfigPath()};
  if (auto global = GetConfigPath()) paths.insert(paths.begin(), *global);
  for (const std::string& path : paths) {
    if (auto readable = CheckReadableFile(path); !readable) {
      return core::Fail(core::Wrap("reading settings", readable.error()));
    }
  }
  return {};
}

core::Result<Config> Load() {
  return ResolveConfig(ReadSources());
}

core::Result<Config> LoadToSave() {
  return ResolveConfigToSave(ReadSources());
}

core::Result<std::optional<ProjectConfig>> LoadProjectConfig() {
  SettingsSources sources;
  if (PathExists(ProjectConfigFile())) sources.project = ReadSettingsFile(ProjectConfigFile());
  return ResolveProjectConfig(sources);
}

core::Status SaveGlobalConfig(const Config& config) {
  // A file named by --config lives wherever the user put it; the
  // configuration folder is only needed for the default file.
  if (GlobalConfigFile().empty()) {
    if (auto made = EnsureConfigDir(); !made) return made;
  }
  auto path = GetConfigPath();
  if (!path) return core::Fail(path.error());
  // What the user set is kept as written, so a login never loosens it, and
  // a file that cannot be read is left as it is rather than replaced by one
  // without it.
  KeptSettings kept;
  if (auto existing = ReadSettingsFile(*path)) {
    kept = KeptSettingsOf(*existing);
  } else if (!existing.error().IsNotFound()) {
    return core::Fail(existing.error().message() + " (the file was left as it is)");
  }
  // Written to a temporary file and renamed, so a crash never leaves a
  // truncated settings file.
  return core::WriteFileAtomic(*path, EncodeGlobalConfig(config, kept), 0644);
}

EndpointChoice ChooseEffectiveEndpoint(std::string_view override_value) {
  return ChooseEndpoint(override_value, ReadSources());
}

std::string GetEffectiveEndpoint(std::string_view override_value) {
  return ChooseEffectiveEndpoint(override_value).endpoint;
}

core::Result<std::string> GetEffectiveAccountUUID(std::string_view override_value) {
  return ResolveAccountUUID(override_value, ReadSources());
}

core::Result<LocalCommandMode> GetEffectiveLocalCommandMode(std::string_view override_value) {
  return ResolveLocalCommandMode(override_value, ReadSources());
}

bool GetEffectiveLocalContext() {
  return ResolveLocalContext(ReadSources());
}

}  // namespace dozurazi::config
