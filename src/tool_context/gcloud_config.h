#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/file_stamp.h"

namespace dozurazi::tool_context {

// gcloud's current project and account, as `gcloud config get-value` reports
// them, empty when unset.
struct GCloudSettings {
  std::string Project;
  std::string Account;
  bool operator==(const GCloudSettings&) const = default;
};

// Reads the two settings from gcloud's own files instead of starting gcloud
// (which takes most of a second for each): the variables CLOUDSDK_CORE_PROJECT
// and CLOUDSDK_CORE_ACCOUNT first, then the active configuration's file (named
// by CLOUDSDK_ACTIVE_CONFIG_NAME or the active_config file, in CLOUDSDK_CONFIG
// or ~/.config/gcloud), then the installation's properties file beside the
// resolved `gcloud_path`. Nothing when the setup is one these rules may not
// read as gcloud would (an unusual installation, a legacy or malformed file, a
// value gcloud rejects): then gcloud itself is asked.
std::optional<GCloudSettings> ReadGCloudSettings(const core::EnvLookup& env,
                                                 const std::string& gcloud_path);

// One stamp for everything the two `gcloud config get-value` commands read:
// the variables above and every file of the configuration folder's settings
// (active_config, old-style properties, each configuration) and the
// installation's properties file. Their results may be reused while it is
// unchanged. Nothing when the configuration folder cannot be named.
std::optional<std::string> GCloudSettingsStamp(const core::EnvLookup& env,
                                               const std::string& gcloud_path);

namespace detail {
using IniSections = std::map<std::string, std::map<std::string, std::string>>;
// The plain INI subset gcloud writes: [section] headers, `key = value` or
// `key: value` lines (keys in lower case), comments and blank lines. Nothing
// for anything else (continuation lines, duplicates, a DEFAULT section,
// interpolation signs, non-ASCII bytes), whose reading needs gcloud's parser.
std::optional<IniSections> ParseGCloudProperties(std::string_view text);
// A project identifier gcloud accepts.
bool IsValidGCloudProject(std::string_view project);
}  // namespace detail

}  // namespace dozurazi::tool_context
