#pragma once

// The local history of threads: `threads.jsonl` in the state folder, one
// JSON record a line, appended by every turn that names its thread. Two
// processes may append at once: each record is one O_APPEND write of less
// than PIPE_BUF bytes, so records never interleave. The file is rewritten
// (atomically, under an exclusive lock) only to drop old threads. On Windows
// the same with an append-only handle and LockFileEx, and the rewrite is
// made in place under the lock (history_file_windows.cpp says why).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/turn/thread_record.h"
#include "core/environment.h"
#include "core/error.h"

namespace dozurazi::chat {

// Threads kept when the file is trimmed.
inline constexpr size_t kHistoryThreads = 1000;
// Past this size an append trims the file to its last kHistoryThreads, and
// to at most kHistoryKeptBytes of them, so that many appends pass before the
// next trim however long the titles are.
inline constexpr size_t kHistoryTrimBytes = size_t{768} * 1024;
inline constexpr size_t kHistoryKeptBytes = kHistoryTrimBytes / 2;
// Only this much of the end of the file is read.
inline constexpr size_t kHistoryReadBytes = size_t{1} << 20;

// $XDG_STATE_HOME/dozurazi/threads.jsonl when that is an absolute path, else
// ~/.local/state/dozurazi/threads.jsonl (the home from `env`'s HOME, on
// Windows USERPROFILE, else core::HomeDir).
core::Result<std::string> ThreadHistoryPath(const core::EnvMap& env);

// An append that kept its record. The trim that may follow it can still
// fail (`trim` then holds why): the thread is remembered all the same.
struct Appended {
  core::Status trim;
};

class ThreadHistory {
 public:
  explicit ThreadHistory(std::string path) : path_(std::move(path)) {}

  // Appends one record, creating the folder (700) and the file (600); then
  // trims the file when it has grown past kHistoryTrimBytes. The record is
  // written whole or not at all (a full disk leaves the file as it was).
  core::Result<Appended> Append(const ThreadRecord& record) const;
  // The threads, newest first; a missing file is an empty history.
  core::Result<std::vector<ThreadRecord>> Load() const;
  // The newest thread of this endpoint and account.
  core::Result<std::optional<ThreadRecord>> Latest(std::string_view endpoint,
                                                   std::string_view account) const;
  // Empties the file; a missing file stays missing.
  core::Status Clear() const;

  const std::string& Path() const { return path_; }

 private:
  core::Status Trim() const;

  std::string path_;
};

}  // namespace dozurazi::chat
