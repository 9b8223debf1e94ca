#include "core/files/file_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/files/file_stamp.h"
#include "core/unique_fd.h"

namespace dozurazi::core {
namespace {

bool IsNullDevice(const struct stat& st) {
  static const dev_t null_device = [] {
    struct stat n {};
    return stat("/dev/null", &n) == 0 ? n.st_rdev : static_cast<dev_t>(-1);
  }();
  return S_ISCHR(st.st_mode) && st.st_rdev == null_device;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

FileKind ProbeFile(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    return FileKind::kMissing;
  }
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return FileKind::kLink;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    return IsNullDevice(st) ? FileKind::kNullDevice : FileKind::kDevice;
  }
  if (S_ISFIFO(st.st_mode)) return FileKind::kPipe;
  if (S_ISSOCK(st.st_mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

std::optional<std::string> CanonicalPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool ListFolder(const std::string& dir, const std::function<bool(const std::string&)>& visit) {
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
  if (!d) return false;
  while (dirent* e = readdir(d.get())) {
    if (!visit(e->d_name)) break;
  }
  return true;
}

std::string WorkingFolder() {
  std::vector<char> buf(4096);
  return ::getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

std::optional<std::string> ReadOwnFile(const std::string& path, size_t max_bytes) {
  core::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return std::nullopt;
  const int fd = file.get();
  struct stat st {};
  std::optional<std::string> text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      static_cast<size_t>(st.st_size) <= max_bytes) {
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < data.size()) {
      ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    data.resize(got);
    text = std::move(data);
  }
  return text;
}

bool EnsurePrivateFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  auto slash = dir.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  if (!EnsurePrivateFolder(dir.substr(0, slash))) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string FileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  auto ns = [](const timespec& t) {
    return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
  };
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_size) + ":" + ns(st.st_mtim) + ":" + ns(st.st_ctim);
}

}  // namespace dozurazi::core
