// Windows-only: the login lock as a LockFileEx lock on the lock file.

#include <windows.h>

#include <string>

#include "config/login_lock.h"
#include "config/settings.h"
#include "core/paths.h"
#include "core/unique_handle_windows.h"
#include "core/wide_text.h"

namespace dozurazi::config {

struct LoginLock::System {
  core::UniqueHandle file;
};

LoginLock::LoginLock(std::unique_ptr<System> system) : system_(std::move(system)) {}
LoginLock::LoginLock(LoginLock&&) noexcept = default;
LoginLock& LoginLock::operator=(LoginLock&&) noexcept = default;
LoginLock::~LoginLock() = default;  // closing the handle lets the lock go

core::Result<LoginLock> LoginLock::Acquire() {
  if (auto made = EnsureConfigDir(); !made) return core::Fail(made.error());
  auto dir = GetConfigDir();
  if (!dir) return core::Fail(dir.error());
  const std::string path = core::JoinPath(*dir, kLoginLockFileName);
  core::UniqueHandle file(CreateFileW(core::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return core::Fail("opening " + path + ": " + core::SystemErrorText(GetLastError()));
  OVERLAPPED place{};
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) {
    return core::Fail("locking " + path + ": " + core::SystemErrorText(GetLastError()));
  }
  return LoginLock(std::make_unique<System>(System{std::move(file)}));
}

}  // namespace dozurazi::config
