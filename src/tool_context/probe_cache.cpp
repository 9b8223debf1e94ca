#include "tool_context/probe_cache.h"

#include <nlohmann/json.hpp>

#include "core/files/file_probe.h"
#include "core/paths.h"
#include "tool_context/tool_folders.h"

namespace dozurazi::tool_context {
namespace {

// A few dozen entries at most in real use; anything far larger is not ours.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxEntries = 256;
constexpr int kFormat = 1;

}  // namespace

ProbeCache::ProbeCache(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) Load();
}

void ProbeCache::Load() {
  auto text = core::ReadOwnFile(path_, kMaxFileBytes);
  if (!text) return;
  auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object() || doc.value("format", 0) != kFormat) return;
  auto it = doc.find("entries");
  if (it == doc.end() || !it->is_object() || it->size() > kMaxEntries) return;
  for (const auto& [slot, entry] : it->items()) {
    if (!entry.is_object()) continue;
    auto stamp = entry.find("stamp");
    auto ok = entry.find("ok");
    auto value = entry.find("value");
    if (stamp == entry.end() || !stamp->is_string() || ok == entry.end() || !ok->is_boolean() ||
        value == entry.end() || !value->is_string()) {
      continue;
    }
    entries_[slot] =
        Entry{stamp->get<std::string>(), ProbeValue{ok->get<bool>(), value->get<std::string>()}};
  }
}

std::optional<ProbeValue> ProbeCache::Find(const std::string& slot,
                                           const std::string& stamp) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(slot);
  if (it == entries_.end() || it->second.stamp != stamp) return std::nullopt;
  return it->second.value;
}

bool ProbeCache::Holds(const std::string& slot) const {
  std::lock_guard lock(mu_);
  return entries_.contains(slot);
}

void ProbeCache::Put(const std::string& slot, const std::string& stamp, ProbeValue value) {
  std::lock_guard lock(mu_);
  // Old executables leave their slots behind; start afresh before that grows.
  if (entries_.size() >= kMaxEntries && !entries_.contains(slot)) entries_.clear();
  Entry& entry = entries_[slot];
  if (entry.stamp == stamp && entry.value == value) return;
  entry = Entry{stamp, std::move(value)};
  changed_ = true;
}

void ProbeCache::Save() {
  std::lock_guard lock(mu_);
  if (path_.empty() || !changed_) return;
  changed_ = false;
  auto slash = path_.find_last_of(core::kPathSeparators);
  if (slash == std::string::npos || !core::EnsurePrivateFolder(path_.substr(0, slash))) return;
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [slot, entry] : entries_) {
    entries[slot] = {{"stamp", entry.stamp}, {"ok", entry.value.ok}, {"value", entry.value.value}};
  }
  nlohmann::json doc = {{"format", kFormat}, {"entries", std::move(entries)}};
  // Tool output may hold any bytes; what is not UTF-8 is replaced, not fatal.
  std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  (void)core::WriteFileAtomic(path_, text, 0600);
}

std::string ProbeCacheFile(const core::EnvLookup& env) {
  std::string base = UserCacheFolder(env);
  if (base.empty()) return "";
  return core::JoinPath(core::JoinPath(base, "dozurazi"), "tool-context.json");
}

}  // namespace dozurazi::tool_context
