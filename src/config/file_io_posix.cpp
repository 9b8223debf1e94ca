#include "config/file_io.h"
#include "core/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dozurazi::config {
namespace {

core::Error ErrnoError(std::string_view op, const std::string& path, int err) {
  return core::Error(std::string(op) + " " + path + ": " + std::strerror(err),
                     err == ENOENT ? core::ErrorKind::kNotFound : core::ErrorKind::kOther);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The null device reads as an empty file: `--config /dev/null` is the usual
// way to say "no settings".
bool IsNullDevice(const struct stat& st) {
  struct stat null_st {};
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null_st) == 0 && S_ISCHR(null_st.st_mode) &&
         st.st_rdev == null_st.st_rdev;
}

std::string TooLarge(const std::string& path) {
  return path + ": larger than " + std::to_string(kMaxReadFileBytes) + " bytes";
}

// What is wrong with reading a file of this kind and size, or nothing.
std::optional<std::string> Unreadable(const std::string& path, const struct stat& st) {
  if (S_ISREG(st.st_mode)) {
    if (static_cast<unsigned long long>(st.st_size) > kMaxReadFileBytes) return TooLarge(path);
    return std::nullopt;
  }
  if (IsNullDevice(st)) return std::nullopt;
  return path + ": not a regular file";
}

}  // namespace

core::Result<std::string> ReadWholeFile(const std::string& path) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting
  // for a writer; it is refused below before any read.
  core::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file) return core::Fail(ErrnoError("open", path, errno));
  const int fd = file.get();
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    return core::Fail(ErrnoError("stat", path, errno));
  }
  if (auto problem = Unreadable(path, st)) {
    return core::Fail(*problem);
  }
  std::string data;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Fail(ErrnoError("read", path, errno));
    }
    if (n == 0) break;
    // The size was checked, but a file can grow while it is read.
    if (data.size() + static_cast<size_t>(n) > kMaxReadFileBytes) {
      return core::Fail(TooLarge(path));
    }
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

core::Status CheckReadableFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  if (auto problem = Unreadable(path, st)) return core::Fail(*problem);
  return {};
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

core::Status MakeDirs(const std::string& path, unsigned mode) {
  if (IsDirectory(path)) return {};
  // Create each missing component from the top down, each with `mode`.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string prefix = path.substr(0, pos);
    if (mkdir(prefix.c_str(), static_cast<mode_t>(mode)) == 0) continue;
    if (errno == EEXIST && IsDirectory(prefix)) continue;
    int err = errno == EEXIST ? ENOTDIR : errno;
    return core::Fail(ErrnoError("mkdir", prefix, err));
  }
  return {};
}

}  // namespace dozurazi::config
