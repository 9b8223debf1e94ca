#pragma once

// The lock a login or a logout holds while it reads and rewrites the stored
// login and the global settings, so that two at once cannot leave one
// login's token with the other's account. A file in the configuration folder
// locked with flock (LockFileEx on Windows); the lock ends with the process
// at the latest.

#include <cstdint>
#include <memory>

#include "core/error.h"

namespace dozurazi::config {

class LoginLock {
 public:
  // Creates the configuration folder and waits for the lock. Errors name the
  // lock file.
  static core::Result<LoginLock> Acquire();

  LoginLock(LoginLock&&) noexcept;
  LoginLock& operator=(LoginLock&&) noexcept;
  ~LoginLock();

 private:
  struct System;
  explicit LoginLock(std::unique_ptr<System> system);
  std::unique_ptr<System> system_;
};

// The lock file's name inside the configuration folder.
inline constexpr const char* kLoginLockFileName = "login.lock";

}  // namespace dozurazi::config
