#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "config/login_lock.h"
#include "config/settings.h"
#include "core/paths.h"
#include "core/unique_fd.h"

namespace dozurazi::config {

struct LoginLock::System {
  core::UniqueFd file;
};

LoginLock::LoginLock(std::unique_ptr<System> system) : system_(std::move(system)) {}
LoginLock::LoginLock(LoginLock&&) noexcept = default;
LoginLock& LoginLock::operator=(LoginLock&&) noexcept = default;
LoginLock::~LoginLock() = default;  // closing the descriptor lets the lock go

core::Result<LoginLock> LoginLock::Acquire() {
  if (auto made = EnsureConfigDir(); !made) return core::Fail(made.error());
  auto dir = GetConfigDir();
  if (!dir) return core::Fail(dir.error());
  const std::string path = core::JoinPath(*dir, kLoginLockFileName);
  core::UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file) return core::Fail("opening " + path + ": " + std::strerror(errno));
  while (flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return core::Fail("locking " + path + ": " + std::strerror(errno));
  }
  return LoginLock(std::make_unique<System>(System{std::move(file)}));
}

}  // namespace dozurazi::config
