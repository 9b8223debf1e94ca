#include "chat/turn/thread_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "config/endpoint_trust.h"
#include "config/file_io.h"
#include "core/paths.h"
#include "core/unique_fd.h"

namespace dozurazi::chat {
namespace {

core::Error SystemError(const std::string& what, const std::string& path) {
  return core::Error(what + " " + path + ": " + std::strerror(errno));
}

std::string ParentDir(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// True when `fd` is still the file at `path`: a trim renames a new file over
// it, and a writer that waited for the lock must then open the new one.
bool StillAtPath(int fd, const std::string& path) {
  struct stat open_stat {};
  struct stat path_stat {};
  if (fstat(fd, &open_stat) != 0 || stat(path.c_str(), &path_stat) != 0) return false;
  return open_stat.st_dev == path_stat.st_dev && open_stat.st_ino == path_stat.st_ino;
}

core::Status CheckRegular(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return core::Fail(SystemError("checking", path));
  if (!S_ISREG(st.st_mode)) return core::Fail("refusing " + path + ": not a regular file");
  // The file says what the user asked about and where: for the user alone.
  if ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) {
    return core::Fail(SystemError("restricting", path));
  }
  return {};
}

// Opens the file at `path` locked in `lock_mode`, opening again when a trim
// replaced it while this process waited for the lock.
core::Result<core::UniqueFd> OpenLocked(const std::string& path, int flags, int lock_mode) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    core::UniqueFd file(open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!file) return core::Fail(SystemError("opening", path));
    const int fd = file.get();
    if (auto regular = CheckRegular(fd, path); !regular) return core::Fail(regular.error());
    if (flock(fd, lock_mode) != 0) return core::Fail(SystemError("locking", path));
    if (StillAtPath(fd, path)) return file;
  }
  return core::Fail("opening " + path + ": it keeps being replaced");
}

// The end of the file, from the first whole line within kHistoryReadBytes.
core::Result<std::string> ReadTail(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return core::Fail(SystemError("reading", path));
  off_t size = st.st_size;
  off_t start = size > static_cast<off_t>(kHistoryReadBytes)
                    ? size - static_cast<off_t>(kHistoryReadBytes)
                    : 0;
  std::string text(static_cast<size_t>(size - start), '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = pread(fd, text.data() + got, text.size() - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return core::Fail(SystemError("reading", path));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  if (start > 0) {
    size_t first_line = text.find('\n');
    text.erase(0, first_line == std::string::npos ? text.size() : first_line + 1);
  }
  return text;
}

}  // namespace

core::Result<std::string> ThreadHistoryPath(const core::EnvMap& env) {
  std::string state;
  if (auto it = env.find("XDG_STATE_HOME"); it != env.end() && it->second.starts_with('/')) {
    state = it->second;
  } else {
    std::string home;
    if (auto it = env.find("HOME"); it != env.end() && !it->second.empty()) {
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

core::Status ThreadHistory::Append(const ThreadRecord& record) const {
  std::optional<std::string> line = EncodeThreadRecord(record);
  if (!line) return core::Fail("thread record too large to keep");
  if (auto made = config::MakeDirs(ParentDir(path_), 0700); !made) return made;
  auto fd = OpenLocked(path_, O_WRONLY | O_APPEND | O_CREAT, LOCK_SH);
  if (!fd) return core::Fail(fd.error());
  core::UniqueFd file = std::move(*fd);
  ssize_t written = write(file.get(), line->data(), line->size());
  if (written != static_cast<ssize_t>(line->size())) {
    return core::Fail(SystemError("writing", path_));
  }
  struct stat st {};
  if (fstat(file.get(), &st) != 0 || st.st_size <= static_cast<off_t>(kHistoryTrimBytes)) {
    return {};
  }
  flock(file.get(), LOCK_UN);
  return Trim();
}

core::Status ThreadHistory::Trim() const {
  auto fd = OpenLocked(path_, O_RDONLY, LOCK_EX);
  if (!fd) return core::Fail(fd.error());
  core::UniqueFd file = std::move(*fd);
  auto text = ReadTail(file.get(), path_);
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
  return core::WriteFileAtomic(path_, kept, 0600, 0600);
}

core::Result<std::vector<ThreadRecord>> ThreadHistory::Load() const {
  if (!config::PathExists(path_)) return std::vector<ThreadRecord>{};
  auto fd = OpenLocked(path_, O_RDONLY, LOCK_SH);
  if (!fd) return core::Fail(fd.error());
  core::UniqueFd file = std::move(*fd);
  auto text = ReadTail(file.get(), path_);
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
  auto fd = OpenLocked(path_, O_RDONLY, LOCK_EX);
  if (!fd) return core::Fail(fd.error());
  core::UniqueFd file = std::move(*fd);
  return core::WriteFileAtomic(path_, "", 0600, 0600);
}

}  // namespace dozurazi::chat
