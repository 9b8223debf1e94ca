#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "chat/screen/slash/new_file.h"
#include "core/unique_fd.h"

namespace dozurazi::chat {
namespace {

core::Status WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return core::Fail(std::string(std::strerror(errno)));
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (fsync(fd) != 0 && errno != EINVAL) return core::Fail(std::string(std::strerror(errno)));
  return {};
}

}  // namespace

core::Result<NewFileOutcome> WriteNewFileOnce(const std::string& path, std::string_view text) {
  // O_EXCL: a file that appears meanwhile is never replaced either.
  core::UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file && errno == EEXIST) return NewFileOutcome::kTaken;
  if (!file) return core::Fail("writing " + path + ": " + std::strerror(errno));
  core::Status written = WriteAll(file.get(), text);
  file.reset();
  if (!written) {
    unlink(path.c_str());
    return core::Fail(core::Wrap("writing " + path, written.error()));
  }
  return NewFileOutcome::kWritten;
}

}  // namespace dozurazi::chat
