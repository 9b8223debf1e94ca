#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "chat/turn/history_file.h"
#include "core/paths.h"
#include "core/unique_fd.h"

namespace dozurazi::chat::history_file {
namespace {

core::Error SystemError(const std::string& what, const std::string& path) {
  return core::Error(what + " " + path + ": " + std::strerror(errno));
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

}  // namespace

struct LockedFile::System {
  std::string path;
  core::UniqueFd file;
};

LockedFile::LockedFile(std::unique_ptr<System> system) : system_(std::move(system)) {}
LockedFile::LockedFile(LockedFile&&) noexcept = default;
LockedFile& LockedFile::operator=(LockedFile&&) noexcept = default;
LockedFile::~LockedFile() = default;

core::Result<LockedFile> LockedFile::Open(const std::string& path, Use use) {
  const int flags = use == Use::kAppend ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY;
  const int lock_mode = use == Use::kRewrite ? LOCK_EX : LOCK_SH;
  for (int attempt = 0; attempt < 8; ++attempt) {
    core::UniqueFd file(open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!file) return core::Fail(SystemError("opening", path));
    const int fd = file.get();
    if (auto regular = CheckRegular(fd, path); !regular) return core::Fail(regular.error());
    if (flock(fd, lock_mode) != 0) return core::Fail(SystemError("locking", path));
    if (StillAtPath(fd, path)) {
      return LockedFile(std::make_unique<System>(System{path, std::move(file)}));
    }
  }
  return core::Fail("opening " + path + ": it keeps being replaced");
}

core::Status LockedFile::Append(std::string_view bytes) {
  ssize_t written = write(system_->file.get(), bytes.data(), bytes.size());
  if (written != static_cast<ssize_t>(bytes.size())) {
    return core::Fail(SystemError("writing", system_->path));
  }
  return {};
}

core::Result<std::uint64_t> LockedFile::Size() const {
  struct stat st {};
  if (fstat(system_->file.get(), &st) != 0) {
    return core::Fail(SystemError("reading", system_->path));
  }
  return static_cast<std::uint64_t>(st.st_size);
}

core::Result<std::string> LockedFile::ReadAt(std::uint64_t offset, size_t size) const {
  std::string text(size, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = pread(system_->file.get(), text.data() + got, text.size() - got,
                      static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return core::Fail(SystemError("reading", system_->path));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  return text;
}

void LockedFile::Unlock() {
  flock(system_->file.get(), LOCK_UN);
}

core::Status LockedFile::Replace(std::string_view contents) {
  // A new file renamed over this one; a process waiting for the lock on the
  // old file sees that it was replaced and opens the new one.
  return core::WriteFileAtomic(system_->path, contents, 0600, 0600);
}

}  // namespace dozurazi::chat::history_file
