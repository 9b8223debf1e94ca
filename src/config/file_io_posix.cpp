#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "config/file_io.h"
#include "config/file_io_system.h"

namespace dozurazi::config {
namespace {

using file_io_detail::FileFacts;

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

FileFacts FactsOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) {
    return {.kind = FileFacts::Kind::kRegular, .size = static_cast<unsigned long long>(st.st_size)};
  }
  if (IsNullDevice(st)) return {.kind = FileFacts::Kind::kNullDevice};
  return {.kind = FileFacts::Kind::kOther};
}

}  // namespace

namespace file_io_detail {

core::Result<InputFile> InputFile::Open(const std::string& path) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting
  // for a writer; it is refused before any read.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return core::Fail(ErrnoError("open", path, errno));
  return InputFile(path, fd, std::nullopt);
}

void InputFile::Close() noexcept {
  if (handle_ >= 0) close(static_cast<int>(std::exchange(handle_, -1)));
}

core::Result<FileFacts> InputFile::Facts() const {
  if (known_) return *known_;
  struct stat st {};
  if (fstat(static_cast<int>(handle_), &st) != 0) {
    return core::Fail(ErrnoError("stat", path_, errno));
  }
  return FactsOf(st);
}

core::Result<size_t> InputFile::Read(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return core::Fail(ErrnoError("read", path_, errno));
  }
}

std::optional<FileFacts> FactsOfPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FactsOf(st);
}

}  // namespace file_io_detail

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool PathPresent(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> LinkTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

core::Status RemoveFile(const std::string& path) {
  if (std::remove(path.c_str()) != 0) {
    return core::Fail("remove " + path + ": " + std::strerror(errno));
  }
  return {};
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
