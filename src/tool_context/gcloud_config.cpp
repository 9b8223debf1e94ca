#include "tool_context/gcloud_config.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "core/files/file_probe.h"
#include "core/paths.h"
#include "tool_context/tool_folders.h"

namespace dozurazi::tool_context {
namespace detail {
namespace {

constexpr std::string_view kBlank = " \t\v\f";

std::string_view Strip(std::string_view s) {
  auto first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

std::optional<IniSections> ParseGCloudProperties(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80 || c == '\r' || c == '%' || c == '\0') return std::nullopt;
  }
  IniSections sections;
  std::map<std::string, std::string>* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    std::string_view line = Strip(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // An indented line continues the value above; gcloud never writes one.
    if (raw.front() == ' ' || raw.front() == '\t') return std::nullopt;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      std::string name(line.substr(1, line.size() - 2));
      if (name == "DEFAULT" || sections.contains(name)) return std::nullopt;
      current = &sections[name];
      continue;
    }
    size_t delimiter = line.find_first_of("=:");
    if (current == nullptr || delimiter == std::string_view::npos) return std::nullopt;
    std::string key(Strip(line.substr(0, delimiter)));
    if (key.empty()) return std::nullopt;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (current->contains(key)) return std::nullopt;
    (*current)[key] = std::string(Strip(line.substr(delimiter + 1)));
  }
  return sections;
}

bool IsValidGCloudProject(std::string_view project) {
  // An optional domain part ending in a colon (example.com:), then the
  // identifier; legacy identifiers may start with a digit.
  static const std::regex kProject(
      "^(?:(?:[-a-z0-9]{1,63}\\.)*(?:[a-z](?:[-a-z0-9]{0,61}[a-z0-9])?):)?"
      "(?:[a-z0-9](?:[-a-z0-9]{0,61}[a-z0-9])?)$");
  return std::regex_match(project.begin(), project.end(), kProject);
}

}  // namespace detail

namespace {

bool IsDir(const std::string& path) {
  return core::ProbeFile(path, /*follow=*/true) == core::FileKind::kDirectory;
}

bool Exists(const std::string& path) {
  return core::ProbeFile(path, /*follow=*/true) != core::FileKind::kMissing;
}

std::string Parent(const std::string& path) {
  auto slash = path.find_last_of(core::kPathSeparators);
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The last component of a path.
std::string_view BaseName(std::string_view path) {
  auto slash = path.find_last_of(core::kPathSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A file's whole text; nothing when it is missing, and `failed` set when it
// exists and cannot be read.
std::optional<std::string> ReadText(const std::string& path, bool& failed) {
  if (!Exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    failed = true;
    return std::nullopt;
  }
  return text;
}

// The installation folder: the one above bin/ holding gcloud's state folder.
std::optional<std::string> SdkRoot(const std::string& gcloud_path) {
  auto resolved = core::ResolvedPath(gcloud_path);
  if (!resolved) return std::nullopt;
  std::string bin = Parent(*resolved);
  if (BaseName(bin) != "bin" || bin == "bin") return std::nullopt;
  std::string root = Parent(bin);
  if (!IsDir(root + "/.install") || !IsDir(root + "/lib/googlecloudsdk")) return std::nullopt;
  return root;
}

bool IsValidConfigName(const std::string& name) {
  static const std::regex kName("^[a-z][-a-z0-9]*$");
  return name == "NONE" || std::regex_match(name, kName);
}

// The active configuration's name, or nothing when gcloud would repair or
// migrate its files first.
std::optional<std::string> ActiveConfigName(const core::EnvLookup& env,
                                            const std::string& config_dir) {
  if (auto name = env("CLOUDSDK_ACTIVE_CONFIG_NAME"); name && !name->empty()) {
    if (name->find_first_of(core::kPathSeparators) != std::string::npos || *name == "." ||
        *name == "..") {
      return std::nullopt;
    }
    return *name;
  }
  bool failed = false;
  auto named = ReadText(config_dir + "/active_config", failed);
  if (failed) return std::nullopt;
  if (named && !named->empty()) {
    if (!IsValidConfigName(*named)) return std::nullopt;
    return *named;
  }
  // Without an active configuration, old-style properties are migrated first.
  if (Exists(config_dir + "/properties")) return std::nullopt;
  return "default";
}

// Merges one properties file over `into`; false when it cannot be read as gcloud would.
bool MergeFile(const std::string& path, detail::IniSections& into) {
  bool failed = false;
  auto text = ReadText(path, failed);
  if (failed) return false;
  if (!text) return true;
  auto sections = detail::ParseGCloudProperties(*text);
  if (!sections) return false;
  for (auto& [name, values] : *sections) {
    for (auto& [key, value] : values) into[name][key] = std::move(value);
  }
  return true;
}

std::optional<std::string> CoreValue(const detail::IniSections& props, const std::string& key) {
  auto section = props.find("core");
  if (section == props.end()) return std::nullopt;
  auto value = section->second.find(key);
  if (value == section->second.end()) return std::nullopt;
  return value->second;
}

// CLOUDSDK_CONFIG, else gcloud's own default; empty when neither is known.
std::string ConfigDir(const core::EnvLookup& env) {
  if (auto dir = env("CLOUDSDK_CONFIG"); dir && !dir->empty()) return *dir;
  return DefaultGCloudConfigFolder(env);
}

}  // namespace

std::optional<std::string> GCloudSettingsStamp(const core::EnvLookup& env,
                                               const std::string& gcloud_path) {
  std::string config_dir = ConfigDir(env);
  if (config_dir.empty()) return std::nullopt;
  std::string stamp;
  for (const char* name : {"CLOUDSDK_CONFIG", "HOME", "CLOUDSDK_ACTIVE_CONFIG_NAME",
                           "CLOUDSDK_CORE_PROJECT", "CLOUDSDK_CORE_ACCOUNT"}) {
    auto value = env(name);
    stamp += std::string(name) + (value ? "=" + *value : " unset") + "\n";
  }
  std::vector<std::string> files = {config_dir + "/active_config", config_dir + "/properties"};
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(config_dir + "/configurations", ec)) {
    files.push_back(entry.path().string());
  }
  std::sort(files.begin() + 2, files.end());
  if (auto resolved = core::ResolvedPath(gcloud_path)) {
    files.push_back(Parent(Parent(*resolved)) + "/properties");
  }
  for (const auto& file : files) stamp += file + "=" + core::FileStamp(file) + "\n";
  return stamp;
}

std::optional<GCloudSettings> ReadGCloudSettings(const core::EnvLookup& env,
                                                 const std::string& gcloud_path) {
  auto root = SdkRoot(gcloud_path);
  if (!root) return std::nullopt;
  std::string config_dir = ConfigDir(env);
  if (config_dir.empty()) return std::nullopt;
  auto name = ActiveConfigName(env, config_dir);
  if (!name) return std::nullopt;

  detail::IniSections props;
  if (!MergeFile(*root + "/properties", props)) return std::nullopt;
  if (*name != "NONE" && !MergeFile(config_dir + "/configurations/config_" + *name, props)) {
    return std::nullopt;
  }

  GCloudSettings settings;
  // A variable that is set wins even when empty.
  auto project = env("CLOUDSDK_CORE_PROJECT");
  if (!project) project = CoreValue(props, "project");
  // gcloud refuses an empty or malformed project; only the empty one is plain.
  if (project && !project->empty() && !detail::IsValidGCloudProject(*project)) return std::nullopt;
  settings.Project = project.value_or("");

  auto account = env("CLOUDSDK_CORE_ACCOUNT");
  if (!account) account = CoreValue(props, "account");
  settings.Account = account.value_or("");
  return settings;
}

}  // namespace dozurazi::tool_context
