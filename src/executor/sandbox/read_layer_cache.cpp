#include "executor/sandbox/read_layer_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "executor/sandbox/read_grants.h"

namespace dozurazi::executor {
namespace {

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t mtime_ns = -1;  // -1: the folder does not exist
  bool operator==(const Stamp&) const = default;
};

// Every folder above each denied path, parents first, once each.
std::vector<std::string> FoldersAbove(const std::vector<std::string>& denied) {
  std::vector<std::string> folders;
  for (const auto& path : denied) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      folders.push_back(path.substr(0, slash));
    }
  }
  folders.push_back("/");
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

std::vector<Stamp> StampsOf(const std::vector<std::string>& folders) {
  std::vector<Stamp> stamps;
  stamps.reserve(folders.size());
  for (const auto& folder : folders) {
    struct stat st {};
    Stamp s;
    if (::stat(folder.c_str(), &st) == 0) {
      s = {st.st_dev, st.st_ino, int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
    }
    stamps.push_back(s);
  }
  return stamps;
}

struct Entry {
  std::vector<std::string> folders;
  std::vector<Stamp> stamps;
  std::shared_ptr<const core::ReadLayer> layer;
};

}  // namespace

core::Result<std::shared_ptr<const core::ReadLayer>> SharedReadLayer(
    const std::vector<std::string>& denied, bool no_network) {
  static std::mutex mutex;
  static std::map<std::pair<std::vector<std::string>, bool>, Entry> cache;
  std::lock_guard lock(mutex);
  Entry& entry = cache[{denied, no_network}];
  if (entry.folders.empty()) entry.folders = FoldersAbove(denied);
  // Stamped before the cut, so a change during it shows next time.
  auto stamps = StampsOf(entry.folders);
  if (entry.layer && stamps == entry.stamps) return entry.layer;
  std::vector<core::PathGrant> grants;
  grants.push_back({"/", core::PathAccess::kList});
  for (auto& path : ReadGrantsAround(denied)) {
    grants.push_back({std::move(path), core::PathAccess::kRead});
  }
  auto layer = core::ReadLayer::Make(grants, no_network);
  if (!layer) return std::unexpected(layer.error());
  entry.layer = *layer;
  entry.stamps = std::move(stamps);
  return entry.layer;
}

}  // namespace dozurazi::executor
