#include "config/endpoint_trust.h"

#include <algorithm>

#include "core/unicode_text.h"

namespace dozurazi::config {

std::string NormalizeEndpoint(std::string_view endpoint) {
  std::string out;
  size_t scheme_end = endpoint.find("://");
  if (scheme_end != std::string_view::npos) {
    size_t host_start = scheme_end + 3;
    size_t host_end = endpoint.find_first_of("/?#", host_start);
    if (host_end == std::string_view::npos) host_end = endpoint.size();
    out = core::ToLowerASCII(endpoint.substr(0, host_end));
    out.append(endpoint.substr(host_end));
  } else {
    out.assign(endpoint);
  }
  while (out.ends_with('/')) out.pop_back();
  return out;
}

std::vector<std::string> TrustedEndpoints(const FileSettings& file) {
  auto it = file.find(std::string(kTrustedEndpointsKey));
  if (it == file.end()) return {};
  const FileValue& value = it->second;
  if (value.kind == FileValue::Kind::kList) return value.items;
  if (value.kind == FileValue::Kind::kText && !value.text.empty()) return {value.text};
  return {};
}

bool IsTrustedEndpoint(const SettingsSources& sources, std::string_view endpoint) {
  // Only the user's own file can grant trust; the project file's list is
  // never consulted.
  if (!sources.global) return false;
  std::string wanted = NormalizeEndpoint(endpoint.empty() ? kDefaultEndpoint : endpoint);
  std::vector<std::string> trusted = TrustedEndpoints(*sources.global);
  return std::ranges::any_of(trusted, [&](const std::string& entry) {
    return !entry.empty() && NormalizeEndpoint(entry) == wanted;
  });
}

}  // namespace dozurazi::config
