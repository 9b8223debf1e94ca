#pragma once

// The pure half of the settings: parsed file contents and an environment map
// in, effective values out. Nothing here touches the disk or the process
// environment, so the precedence rules can be tested as a table.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "core/error.h"

namespace dozurazi::config {

// One top-level value of a settings file. Mappings and lists are kept as a
// kind only: no setting accepts them, and decoding reports them.
struct FileValue {
  enum class Kind { kText, kMapping, kList };
  Kind kind = Kind::kText;
  std::string text;                // a scalar's text; empty for a null value
  std::vector<std::string> items;  // a list's scalar items, in order
};

// A parsed settings file: its top-level keys, lower-cased, with their values.
using FileSettings = std::map<std::string, FileValue>;

// Variable name -> value. A variable set to the empty text counts as unset.
using Environment = std::map<std::string, std::string>;

// Everything the lookups read, gathered once.
struct SettingsSources {
  Environment env;
  // Absent, unreadable or unparsable global file: nullopt (its values are absent).
  std::optional<FileSettings> global;
  // nullopt when the project file does not exist; an error when it exists but
  // cannot be read or parsed.
  std::optional<core::Result<FileSettings>> project;
};

// The setting that bounds how long a reply stream may stay silent.
inline constexpr std::string_view kStreamIdleTimeoutKey = "stream_idle_timeout";

// The most text the values read from one settings file may add up to. A file
// without aliases never comes near it (it is the size cap of the file).
inline constexpr size_t kMaxExpandedSettingsBytes = 1 << 20;

// Parses YAML text whose top level is a mapping (an empty document is an
// empty mapping). Only the keys the program reads are kept, lower-cased; a
// later key wins over an earlier one. Errors say where: "line L, column C:
// why". A NUL byte, and values expanding past kMaxExpandedSettingsBytes
// through aliases, are errors.
core::Result<FileSettings> ParseSettingsYAML(std::string_view yaml);

// `Load` without the reading: default, global file, project file over it,
// then the environment. The project file's `endpoint` counts only when the
// global file trusts it (endpoint_trust.h).
core::Result<Config> ResolveConfig(const SettingsSources& sources);

// The same view with the project file's `endpoint` left out whether trusted
// or not: what a login may write back to the global file.
core::Result<Config> ResolveConfigToSave(const SettingsSources& sources);

// `LoadProjectConfig` without the reading.
core::Result<std::optional<ProjectConfig>> ResolveProjectConfig(const SettingsSources& sources);

// `GetEffectiveEndpoint` / `GetEffectiveAccountUUID` without the reading.
EndpointChoice ChooseEndpoint(std::string_view override_value, const SettingsSources& sources);
std::string ResolveEndpoint(std::string_view override_value, const SettingsSources& sources);
core::Result<std::string> ResolveAccountUUID(std::string_view override_value,
                                             const SettingsSources& sources);

// What the user wrote in the global settings file that a rewrite by `auth
// login` carries over as written: the trust list, the history and
// tool-context switches, the local commands' mode, the sandbox demand and the
// stream's idle limit. A rewrite must never loosen one of them.
struct KeptSettings {
  std::vector<std::string> trusted_endpoints{};
  std::optional<bool> history{};
  std::optional<std::string> local_commands{};
  std::optional<bool> local_context{};
  std::optional<std::string> sandbox{};
  std::optional<std::string> stream_idle_timeout{};
};

// The user's settings of `file` that a rewrite keeps.
KeptSettings KeptSettingsOf(const FileSettings& file);

// The global settings file's text for `config`: `endpoint` always,
// `default_account_uuid` only when set, and each of `kept` only when the
// user set it, keys in alphabetical order.
std::string EncodeGlobalConfig(const Config& config, const KeptSettings& kept = {});

}  // namespace dozurazi::config
