#include "chat/turn/thread_history.h"

#include <filesystem>

#include <utility>

#include "chat/turn/history_file.h"
#include "config/endpoint_trust.h"
#include "config/file_io.h"
#include "core/paths.h"
#ifdef _WIN32
#include "core/wide_text.h"
#endif

namespace dozurazi::chat {
namespace {

using history_file::LockedFile;
using history_file::Use;

std::string ParentDir(const std::string& path) {
  size_t slash = path.find_last_of(core::kPathSeparators);
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

core::Result<std::string> ThreadHistoryPath(const core::EnvMap& env) {
  std::string state;
  const auto xdg = env.find("XDG_STATE_HOME");
  const bool xdg_set = xdg != env.end() && core::IsAbsolutePath(xdg->second);
#ifdef _WIN32
  // Windows users look for a program's own files under %LOCALAPPDATA%; a
  // history only at the earlier place is read there until a new one exists.
  if (auto local = env.find("LOCALAPPDATA");
      !xdg_set && local != env.end() && core::IsAbsolutePath(local->second)) {
    std::string path = core::JoinPath(core::JoinPath(local->second, "dozurazi"), "threads.jsonl");
    if (auto home = env.find(core::kHomeVariable); home != env.end() && !home->second.empty()) {
      std::string earlier = core::JoinPath(
          core::JoinPath(core::JoinPath(core::JoinPath(home->second, ".local"), "state"),
                         "dozurazi"),
          "threads.jsonl");
      std::error_code ignored;
      if (!std::filesystem::exists(core::Widen(path), ignored) &&
          std::filesystem::exists(core::Widen(earlier), ignored)) {
        return earlier;
      }
    }
    return path;
  }
#endif
  if (xdg_set) {
    state = xdg->second;
  } else {
    std::string home;
    if (auto it = env.find(core::kHomeVariable); it != env.end() && !it->second.empty()) {
      home = it->second;
    } else {
      auto found = core::HomeDir();
      if (!found) return core::Fail(core::Wrap("getting home directory", found.error()));
      home = *found;
    }
    state = core::JoinPath(core::JoinPath(home, ".local"), "state");
  }
  return core::JoinPath(core::JoinPath(state, "dozurazi"), "threads.jsonl");
}

core::Result<Appended> ThreadHistory::Append(const ThreadRecord& record) const {
  std::optional<std::string> line = EncodeThreadRecord(record);
  if (!line) return core::Fail("thread record too large to keep");
  if (auto made = config::MakeDirs(ParentDir(path_), 0700); !made) return core::Fail(made.error());
  auto file = LockedFile::Open(path_, Use::kAppend);
  if (!file) return core::Fail(file.error());
  if (auto written = file->Append(*line); !written) return core::Fail(written.error());
  auto size = file->Size();
  if (!size || *size <= kHistoryTrimBytes) return Appended{};
  file->Unlock();
  return Appended{.trim = Trim()};
}

core::Status ThreadHistory::Trim() const {
  auto file = LockedFile::Open(path_, Use::kRewrite);
  if (!file) return core::Fail(file.error());
  auto text = ReadTail(*file, kHistoryReadBytes);
  if (!text) return core::Fail(text.error());
  // Another process may have trimmed it while this one waited.
  if (text->size() <= kHistoryTrimBytes) return {};
  std::vector<ThreadRecord> threads = MergeThreadRecords(*text, kHistoryThreads);
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (const ThreadRecord& thread : threads) {
    std::optional<std::string> line = EncodeThreadRecord(thread);
    if (!line) continue;
    if (bytes + line->size() > kHistoryKeptBytes) break;
    bytes += line->size();
    lines.push_back(std::move(*line));
  }
  std::string kept;
  kept.reserve(bytes);
  // Oldest first, as appends would have left them.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) kept += *it;
  return file->Replace(kept);
}

core::Result<std::vector<ThreadRecord>> ThreadHistory::Load() const {
  if (!config::PathExists(path_)) return std::vector<ThreadRecord>{};
  auto file = LockedFile::Open(path_, Use::kRead);
  if (!file) return core::Fail(file.error());
  auto text = ReadTail(*file, kHistoryReadBytes);
  if (!text) return core::Fail(text.error());
  return MergeThreadRecords(*text, kHistoryThreads);
}

core::Result<std::optional<ThreadRecord>> ThreadHistory::Latest(std::string_view endpoint,
                                                                std::string_view account) const {
  auto threads = Load();
  if (!threads) return core::Fail(threads.error());
  const std::string wanted = config::NormalizeEndpoint(endpoint);
  for (ThreadRecord& record : *threads) {
    if (record.account == account && config::NormalizeEndpoint(record.endpoint) == wanted) {
      return std::optional<ThreadRecord>(std::move(record));
    }
  }
  return std::optional<ThreadRecord>();
}

core::Status ThreadHistory::Clear() const {
  if (!config::PathExists(path_)) return {};
  auto file = LockedFile::Open(path_, Use::kRewrite);
  if (!file) return core::Fail(file.error());
  return file->Replace("");
}

}  // namespace dozurazi::chat
