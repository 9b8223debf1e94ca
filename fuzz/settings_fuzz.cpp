// Settings files on arbitrary text: decoding never crashes or hangs, keys come
// out lower-cased, and the effective values can be worked out from whatever
// decoded. A settings record written by the program reads back unchanged.
#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/endpoint_trust.h"
#include "config/settings_resolve.h"
#include "core/utf8.h"

namespace {

using namespace dozurazi::config;

void check(bool ok) {
  if (!ok) std::abort();
}

// Keys come out lower-cased, and what was read, aliases expanded, stays
// within the cap.
void CheckDecoded(const FileSettings& file) {
  size_t expanded = 0;
  for (const auto& [key, value] : file) {
    for (char c : key) check(!(c >= 'A' && c <= 'Z'));
    if (value.kind != FileValue::Kind::kText) check(value.text.empty());
    expanded += value.text.size();
    for (const std::string& item : value.items) expanded += item.size();
  }
  check(expanded <= kMaxExpandedSettingsBytes);
}

// What a document tree says the program reads, the plain way: the known
// keys' values, with list items only for the trust list. The reader works
// from the parser's events instead, so this is its reference. nullopt when
// the tree cannot be built or its top level is not a mapping (or empty).
std::optional<FileSettings> ReferenceDecode(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception&) {
    return std::nullopt;
  }
  FileSettings settings;
  if (root.IsNull()) return settings;
  if (!root.IsMap()) return std::nullopt;
  static const std::set<std::string> known = {
      "account_uuid", "cluster", "default_account_uuid", "endpoint",
      "entity_name",  "history", "stream_idle_timeout",  "trusted_endpoints"};
  for (const auto& entry : root) {
    if (!entry.first.IsScalar()) continue;
    std::string key = entry.first.Scalar();
    for (char& c : key) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!known.contains(key)) continue;
    FileValue value;
    const YAML::Node& node = entry.second;
    if (node.IsMap()) {
      value.kind = FileValue::Kind::kMapping;
    } else if (node.IsSequence()) {
      value.kind = FileValue::Kind::kList;
      if (key == kTrustedEndpointsKey) {
        for (const auto& item : node) {
          if (item.IsScalar()) value.items.push_back(item.Scalar());
        }
      }
    } else if (node.IsScalar()) {
      value.text = node.Scalar();
    }
    settings[key] = std::move(value);
  }
  return settings;
}

bool SameSettings(const FileSettings& a, const FileSettings& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    auto it = b.find(key);
    if (it == b.end() || it->second.kind != value.kind || it->second.text != value.text ||
        it->second.items != value.items) {
      return false;
    }
  }
  return true;
}

// The text as both files at once, the way `Load` sees them.
void Resolve(const FileSettings& file) {
  SettingsSources sources;
  sources.global = file;
  sources.project.emplace(file);
  (void)ResolveConfig(sources);
  (void)ResolveProjectConfig(sources);
  check(!ResolveEndpoint("", sources).empty());
  (void)ResolveAccountUUID("", sources);
  // An ignored project endpoint is never the one used.
  EndpointChoice choice = ChooseEndpoint("", sources);
  if (choice.ignored_project_endpoint) check(choice.source != EndpointSource::kProjectFile);
  for (const std::string& entry : TrustedEndpoints(file)) {
    check(NormalizeEndpoint(NormalizeEndpoint(entry)) == NormalizeEndpoint(entry));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = ParseSettingsYAML(text);
  if (file) {
    CheckDecoded(*file);
    Resolve(*file);
  } else {
    check(!file.error().message().empty());
  }
  // The tree of a text with aliases can expand without bound, so the
  // reference reads only texts too small for that to matter.
  if (size <= 4096) {
    std::optional<FileSettings> reference = ReferenceDecode(text);
    const bool over_budget =
        !file && file.error().message().starts_with("the settings expand to more than");
    if (!over_budget) {
      check(file.has_value() == reference.has_value());
      if (file && reference) check(SameSettings(*file, *reference));
    }
  }

  // The input split at its first NUL as the two values the program writes.
  // Values a user can give are valid UTF-8 (the command line, a YAML file).
  size_t cut = text.find('\0');
  Config config{
      .Endpoint = std::string(text.substr(0, cut)),
      .DefaultAccountUUID = cut == std::string_view::npos ? "" : std::string(text.substr(cut + 1))};
  if (!dozurazi::core::IsValidUTF8(config.Endpoint) ||
      !dozurazi::core::IsValidUTF8(config.DefaultAccountUUID)) {
    return 0;
  }
  // Each value is written twice below (as itself and in the trust list); a
  // file the program writes holds a few short values, far below the cap.
  if (2 * (config.Endpoint.size() + config.DefaultAccountUUID.size()) > kMaxExpandedSettingsBytes) {
    return 0;
  }
  // The user's trust list survives the rewrite as it was.
  const std::vector<std::string> trusted = {config.Endpoint, config.DefaultAccountUUID};
  auto reread = ParseSettingsYAML(EncodeGlobalConfig(config, {.trusted_endpoints = trusted}));
  check(reread.has_value());
  SettingsSources sources;
  sources.global = *reread;
  auto resolved = ResolveConfig(sources);
  check(resolved.has_value() && *resolved == config);
  check(TrustedEndpoints(*reread) == trusted);
  return 0;
}
