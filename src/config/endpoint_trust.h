#pragma once

// Which endpoints a project settings file may send the login to. A project
// file arrives with any cloned repository, so its `endpoint` counts only when
// the user's own global settings list that endpoint under
// `trusted_endpoints`, much as a version-control tool trusts only the
// repositories its user named.

#include <string>
#include <string_view>
#include <vector>

#include "config/settings_resolve.h"

namespace dozurazi::config {

inline constexpr std::string_view kTrustedEndpointsKey = "trusted_endpoints";

// An endpoint in the form the trust list is compared in: scheme and host in
// lower case, trailing slashes removed; the path keeps its case.
std::string NormalizeEndpoint(std::string_view endpoint);

// The `trusted_endpoints` of a settings file: a list of texts (a single text
// counts as a list of one); anything else trusts nothing.
std::vector<std::string> TrustedEndpoints(const FileSettings& file);

// True when `endpoint` (the default endpoint when empty, as the settings
// read an empty value) is in the list of the global settings.
bool IsTrustedEndpoint(const SettingsSources& sources, std::string_view endpoint);

}  // namespace dozurazi::config
