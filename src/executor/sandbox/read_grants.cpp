#include "executor/sandbox/read_grants.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dozurazi::executor {
namespace fs = std::filesystem;
namespace {

// `denied` where each really lives, existing ones only, sorted.
std::vector<std::string> RealPaths(const std::vector<std::string>& denied) {
  std::vector<std::string> real;
  for (const auto& path : denied) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) continue;
    real.push_back(canonical.string());
  }
  std::sort(real.begin(), real.end());
  real.erase(std::unique(real.begin(), real.end()), real.end());
  return real;
}

bool IsBeneath(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.size() > 1;
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

void Cut(const std::string& folder, const std::vector<std::string>& denied,
         std::vector<std::string>& grants) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_symlink(type_ec)) continue;
    std::string entry = it->path().string();
    if (std::binary_search(denied.begin(), denied.end(), entry)) continue;
    bool leads_to_store = it->is_directory(type_ec) &&
                          std::any_of(denied.begin(), denied.end(),
                                      [&](const std::string& d) { return IsBeneath(d, entry); });
    if (leads_to_store) {
      Cut(entry, denied, grants);
    } else {
      grants.push_back(std::move(entry));
    }
  }
}

}  // namespace

std::vector<std::string> ReadGrantsAround(const std::vector<std::string>& denied) {
  std::vector<std::string> real = RealPaths(denied);
  std::vector<std::string> grants;
  if (real.empty()) return {"/"};
  Cut("/", real, grants);
  return grants;
}

}  // namespace dozurazi::executor
