#pragma once

// The operating system's credential store, reduced to the three operations
// the login needs. Implementations may fail in any call; callers fall back to
// the credentials file.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::config {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual core::Status Write(std::string_view service, std::string_view user,
                             std::string_view secret) = 0;
  // A missing entry is an error of kind kNotFound.
  virtual core::Result<std::string> Read(std::string_view service, std::string_view user) = 0;
  virtual core::Status Delete(std::string_view service, std::string_view user) = 0;
  // Where a stored secret lives, for the user ("Secret Service keyring").
  virtual std::string Name() const = 0;
};

// The platform's store: the Secret Service through libsecret, loaded on
// first use so that start-up does not pay for GLib (a missing library makes
// every call fail); on Windows the Credential Manager.
std::shared_ptr<SecretStore> NewSystemSecretStore();

// The store the login uses: the system store, bounded by
// kSecretStoreTimeLimit where it can hang (a locked or absent keyring on
// Linux). The Credential Manager answers at once, so on Windows it is used
// as it is, without a thread per call.
std::shared_ptr<SecretStore> NewLoginSecretStore();

// Wraps a store so that no call takes longer than `limit`: a keyring that is
// locked, absent or slow must not hang a command. A call that overruns is
// reported as failed and left to finish in the background; while it is still
// outstanding, later calls fail at once instead of piling up.
std::shared_ptr<SecretStore> NewBoundedSecretStore(std::shared_ptr<SecretStore> inner,
                                                   std::chrono::milliseconds limit);

inline constexpr std::chrono::milliseconds kSecretStoreTimeLimit{3000};

}  // namespace dozurazi::config
