#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/files/file_stamp.h"

namespace dozurazi::tool_context {

// What one probe command gave: whether it succeeded, and the field value
// taken from its output.
struct ProbeValue {
  bool ok = false;
  std::string value;
  bool operator==(const ProbeValue&) const = default;
};

// Probe results remembered between runs, each under a slot (which command of
// which executable) with the stamp of everything the result depends on; a
// result whose stamp differs from the current one is never given out. The
// file is private to the user (0700 folder, 0600 file) and replaced whole,
// so readers never see half of it. A missing, corrupt, foreign or unwritable
// file only means probing again: the cache never reports an error.
// Safe to use from several probe threads at once.
class ProbeCache {
 public:
  // An empty path remembers nothing between runs.
  explicit ProbeCache(std::string path);

  std::optional<ProbeValue> Find(const std::string& slot, const std::string& stamp) const;
  // Whether the slot holds a result under any stamp.
  bool Holds(const std::string& slot) const;
  void Put(const std::string& slot, const std::string& stamp, ProbeValue value);
  // Writes the file when something new was put.
  void Save();

 private:
  struct Entry {
    std::string stamp;
    ProbeValue value;
  };
  void Load();

  std::string path_;
  mutable std::mutex mu_;
  std::map<std::string, Entry> entries_;
  bool changed_ = false;
};

// Where the user's cache file lives: $XDG_CACHE_HOME/dozurazi when that is an
// absolute path, else $HOME/.cache/dozurazi (on Windows
// %LOCALAPPDATA%\dozurazi); empty when neither is known.
std::string ProbeCacheFile(const core::EnvLookup& env);

}  // namespace dozurazi::tool_context
