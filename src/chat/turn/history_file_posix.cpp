#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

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

// The rest of a record whose write stopped part way (a full disk, a file
// size limit), or the file as it was before the record: the part written
// would otherwise glue the next record to it, and both would be lost. Done
// under the exclusive lock, so no other append lands in between; what the
// user hears is the error that stopped the write, not a stale one.
core::Status FinishShortAppend(int fd, const std::string& path, std::string_view bytes,
                               size_t written) {
  const off_t end_of_part = lseek(fd, 0, SEEK_CUR);
  const off_t start = end_of_part - static_cast<off_t>(written);
  if (end_of_part < 0 || flock(fd, LOCK_EX) != 0) {
    return core::Fail(SystemError("writing", path));
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size == end_of_part) {
    std::string_view rest = bytes.substr(written);
    while (!rest.empty()) {
      ssize_t n = write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    if (rest.empty()) return {};
    const int err = errno;
    if (ftruncate(fd, start) != 0) return core::Fail(SystemError("writing", path));
    errno = err;
    return core::Fail(SystemError("writing", path));
  }
  // Another append got in before the lock (it found room this one did not):
  // the part written becomes a blank line, which readers skip, in place.
  core::UniqueFd in_place(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  std::string blank(written, ' ');
  blank.back() = '\n';
  if (!in_place || pwrite(in_place.get(), blank.data(), blank.size(), start) !=
                       static_cast<ssize_t>(blank.size())) {
    return core::Fail(SystemError("writing", path));
  }
  return core::Fail("writing " + path + ": the record was cut short after " +
                    std::to_string(written) + " of " + std::to_string(bytes.size()) + " bytes");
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
  const int fd = system_->file.get();
  ssize_t written = write(fd, bytes.data(), bytes.size());
  while (written < 0 && errno == EINTR) written = write(fd, bytes.data(), bytes.size());
  if (written < 0) return core::Fail(SystemError("writing", system_->path));
  if (static_cast<size_t>(written) == bytes.size()) return {};
  return FinishShortAppend(fd, system_->path, bytes, static_cast<size_t>(written));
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
