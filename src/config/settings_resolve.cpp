#include "config/settings_resolve.h"

#include <yaml-cpp/yaml.h>

#include <initializer_list>

#include "config/endpoint_trust.h"
#include "config/history_setting.h"
#include "config/local_commands_setting.h"
#include "config/local_context_setting.h"
#include "config/sandbox_setting.h"

namespace dozurazi::config {
namespace {

constexpr std::string_view kNoAccountMessage =
    "no account UUID configured. Run 'vexlarai auth login' or set VEXLAR_ACCOUNT_UUID";

std::string_view KindName(FileValue::Kind kind) {
  return kind == FileValue::Kind::kMapping ? "a mapping" : "a list";
}

// The value of `key` as text; a mapping or list is a decoding error.
core::Result<std::optional<std::string>> TextValue(const FileSettings& file,
                                                   const std::string& key) {
  auto it = file.find(key);
  if (it == file.end()) return std::nullopt;
  if (it->second.kind != FileValue::Kind::kText) {
    return core::Fail("key \"" + key + "\": " + std::string(KindName(it->second.kind)) +
                      " cannot be read as text");
  }
  return it->second.text;
}

std::optional<std::string> EnvValue(const Environment& env, std::string_view name) {
  auto it = env.find(std::string(name));
  if (it == env.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// One key of `Load`'s view: the first set variable, else the merged file
// value (even when empty), else the default.
core::Result<std::string> ViewValue(const FileSettings& merged, const Environment& env,
                                    const std::string& key,
                                    std::initializer_list<std::string_view> variables,
                                    std::string_view fallback) {
  for (std::string_view name : variables) {
    if (auto value = EnvValue(env, name)) return *value;
  }
  auto from_file = TextValue(merged, key);
  if (!from_file) return core::Fail(from_file.error());
  if (*from_file) return **from_file;
  return std::string(fallback);
}

// The emitter writes a value with a carriage return unquoted, and reading
// takes that CR for part of the line end; quoted, every byte comes back.
bool HasControlByte(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

YAML::Emitter& EmitText(YAML::Emitter& out, const std::string& text) {
  if (HasControlByte(text)) out << YAML::DoubleQuoted;
  return out << text;
}

// Whether the project file's `endpoint` takes part in the view.
enum class ProjectEndpoint { kIfTrusted, kAlways, kNever };

// The project file's parsed settings, when it exists and could be read.
const FileSettings* ProjectFile(const SettingsSources& sources) {
  if (!sources.project || !*sources.project) return nullptr;
  return &**sources.project;
}

// The project file's `endpoint` as text, when it holds one.
std::optional<std::string> ProjectEndpointText(const SettingsSources& sources) {
  const FileSettings* project = ProjectFile(sources);
  if (project == nullptr) return std::nullopt;
  auto it = project->find("endpoint");
  if (it == project->end() || it->second.kind != FileValue::Kind::kText) return std::nullopt;
  return it->second.text;
}

bool UsesProjectEndpoint(const SettingsSources& sources, ProjectEndpoint policy) {
  switch (policy) {
    case ProjectEndpoint::kAlways:
      return true;
    case ProjectEndpoint::kNever:
      return false;
    case ProjectEndpoint::kIfTrusted: {
      auto value = ProjectEndpointText(sources);
      return value && IsTrustedEndpoint(sources, *value);
    }
  }
  return false;
}

core::Result<Config> ResolveView(const SettingsSources& sources, ProjectEndpoint policy) {
  FileSettings merged = sources.global.value_or(FileSettings{});
  const bool project_endpoint = UsesProjectEndpoint(sources, policy);
  if (const FileSettings* project = ProjectFile(sources)) {
    for (const auto& [key, value] : *project) {
      if (key == "endpoint" && !project_endpoint) continue;
      merged[key] = value;
    }
  }
  auto endpoint = ViewValue(merged, sources.env, "endpoint", {"VEXLAR_ENDPOINT"}, kDefaultEndpoint);
  if (!endpoint) return core::Fail(core::Wrap("unmarshaling config", endpoint.error()));
  auto account = ViewValue(merged, sources.env, "default_account_uuid",
                           {"VEXLAR_DEFAULT_ACCOUNT_UUID", "VEXLAR_ACCOUNT_UUID"}, "");
  if (!account) return core::Fail(core::Wrap("unmarshaling config", account.error()));
  return Config{.Endpoint = *endpoint, .DefaultAccountUUID = *account};
}

// The endpoint the files give (the environment is looked at before), and
// which file gave it.
EndpointChoice EndpointFromFiles(const SettingsSources& sources, ProjectEndpoint policy) {
  auto config = ResolveView(sources, policy);
  if (!config || config->Endpoint.empty()) {
    return {.endpoint = std::string(kDefaultEndpoint), .source = EndpointSource::kDefault};
  }
  bool from_project = UsesProjectEndpoint(sources, policy) && ProjectEndpointText(sources);
  bool from_global = sources.global && sources.global->contains("endpoint");
  EndpointSource source = from_project  ? EndpointSource::kProjectFile
                          : from_global ? EndpointSource::kGlobalFile
                                        : EndpointSource::kDefault;
  return {.endpoint = config->Endpoint, .source = source};
}

}  // namespace

core::Result<Config> ResolveConfig(const SettingsSources& sources) {
  return ResolveView(sources, ProjectEndpoint::kIfTrusted);
}

core::Result<Config> ResolveConfigToSave(const SettingsSources& sources) {
  return ResolveView(sources, ProjectEndpoint::kNever);
}

core::Result<std::optional<ProjectConfig>> ResolveProjectConfig(const SettingsSources& sources) {
  if (!sources.project) return std::nullopt;
  if (!*sources.project) {
    return core::Fail(core::Wrap("reading project config", sources.project->error()));
  }
  const FileSettings& file = **sources.project;
  ProjectConfig project;
  for (auto [key, field] : {std::pair{"account_uuid", &ProjectConfig::AccountUUID},
                            std::pair{"cluster", &ProjectConfig::Cluster},
                            std::pair{"entity_name", &ProjectConfig::EntityName}}) {
    auto value = TextValue(file, key);
    if (!value) return core::Fail(core::Wrap("unmarshaling project config", value.error()));
    if (*value) project.*field = **value;
  }
  return project;
}

EndpointChoice ChooseEndpoint(std::string_view override_value, const SettingsSources& sources) {
  if (!override_value.empty()) {
    return {.endpoint = std::string(override_value), .source = EndpointSource::kOverride};
  }
  if (auto value = EnvValue(sources.env, "VEXLAR_ENDPOINT")) {
    return {.endpoint = *value, .source = EndpointSource::kEnvironment};
  }
  EndpointChoice choice = EndpointFromFiles(sources, ProjectEndpoint::kIfTrusted);
  if (auto project_value = ProjectEndpointText(sources);
      project_value && choice.source != EndpointSource::kProjectFile) {
    // Said only when trusting the file would have sent the login elsewhere.
    EndpointChoice trusting = EndpointFromFiles(sources, ProjectEndpoint::kAlways);
    if (NormalizeEndpoint(trusting.endpoint) != NormalizeEndpoint(choice.endpoint)) {
      choice.ignored_project_endpoint = *project_value;
    }
  }
  return choice;
}

std::string ResolveEndpoint(std::string_view override_value, const SettingsSources& sources) {
  return ChooseEndpoint(override_value, sources).endpoint;
}

core::Result<std::string> ResolveAccountUUID(std::string_view override_value,
                                             const SettingsSources& sources) {
  if (!override_value.empty()) return std::string(override_value);
  if (auto value = EnvValue(sources.env, "VEXLAR_ACCOUNT_UUID")) return *value;
  if (auto project = ResolveProjectConfig(sources);
      project && *project && !(*project)->AccountUUID.empty()) {
    return (*project)->AccountUUID;
  }
  auto config = ResolveConfig(sources);
  if (!config) return core::Fail(config.error());
  if (!config->DefaultAccountUUID.empty()) return config->DefaultAccountUUID;
  return core::Fail(std::string(kNoAccountMessage));
}

KeptSettings KeptSettingsOf(const FileSettings& file) {
  auto text_of = [&file](std::string_view key) -> std::optional<std::string> {
    auto it = file.find(std::string(key));
    if (it == file.end() || it->second.kind != FileValue::Kind::kText) return std::nullopt;
    return it->second.text;
  };
  return {.trusted_endpoints = TrustedEndpoints(file),
          .history = HistorySetting(file),
          .local_commands = LocalCommandsText(file),
          .local_context = LocalContextSetting(file),
          .sandbox = text_of(kSandboxKey),
          .stream_idle_timeout = text_of(kStreamIdleTimeoutKey)};
}

std::string EncodeGlobalConfig(const Config& config, const KeptSettings& kept) {
  YAML::Emitter out;
  out << YAML::BeginMap;
  if (!config.DefaultAccountUUID.empty()) {
    out << YAML::Key << "default_account_uuid" << YAML::Value;
    EmitText(out, config.DefaultAccountUUID);
  }
  out << YAML::Key << "endpoint" << YAML::Value;
  EmitText(out, config.Endpoint);
  auto emit_bool = [&out](std::string_view key, std::optional<bool> value) {
    if (value) out << YAML::Key << std::string(key) << YAML::Value << (*value ? "true" : "false");
  };
  auto emit_text = [&out](std::string_view key, const std::optional<std::string>& value) {
    if (!value) return;
    out << YAML::Key << std::string(key) << YAML::Value;
    EmitText(out, *value);
  };
  emit_bool("history", kept.history);
  emit_text("local_commands", kept.local_commands);
  emit_bool("local_context", kept.local_context);
  emit_text("sandbox", kept.sandbox);
  emit_text(kStreamIdleTimeoutKey, kept.stream_idle_timeout);
  if (!kept.trusted_endpoints.empty()) {
    out << YAML::Key << std::string(kTrustedEndpointsKey) << YAML::Value << YAML::BeginSeq;
    for (const std::string& entry : kept.trusted_endpoints) EmitText(out, entry);
    out << YAML::EndSeq;
  }
  out << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

}  // namespace dozurazi::config
