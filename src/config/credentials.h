#pragma once

// The stored login: the OS keyring first, a private JSON file in the
// configuration folder when the keyring cannot be used.

#include <memory>
#include <optional>
#include <string>

#include "config/secret_store.h"
#include "core/error.h"

namespace dozurazi::config {

struct Credentials {
  std::string APIToken{};
  std::string UserEmail{};
  std::string AccountUUID{};
  std::string AccountName{};
  bool operator==(const Credentials&) const = default;
};

// The keyring entry's names and size limit.
inline constexpr std::string_view kKeyringService = "dozurazi-cli";
inline constexpr std::string_view kKeyringUser = "api-token";
inline constexpr size_t kMaxKeyringSecretBytes = 2560;
inline constexpr std::string_view kCredentialsFileName = "credentials.json";

// The login operations over one secret store; the free functions below use
// the system keyring, tests pass their own store.
class CredentialsStore {
 public:
  // `secrets` may be null: then only the file is used.
  explicit CredentialsStore(std::shared_ptr<SecretStore> secrets) : secrets_(std::move(secrets)) {}

  core::Status Save(const Credentials& credentials) const;
  core::Result<Credentials> Load() const;
  // Removes the keyring entry and the credentials file. When the file is a
  // symbolic link, the login is taken out of its target (the target removed,
  // or rewritten without the login when it holds other keys too) and the
  // link kept; the result then says what was done, for the user. Empty
  // otherwise.
  core::Result<std::string> Delete() const;
  std::string StorageInfo() const;
  // The credentials file's path when something is there, whatever it holds;
  // a symbolic link to nothing holds nothing and does not count.
  std::optional<std::string> PresentFile() const;
  // The credentials file's path when it is a symbolic link to nothing.
  std::optional<std::string> DanglingLink() const;

 private:
  core::Status SaveToKeyring(const Credentials& credentials) const;
  core::Result<Credentials> LoadFromKeyring() const;
  core::Status SaveToFile(const Credentials& credentials) const;
  core::Result<Credentials> LoadFromFile() const;

  std::shared_ptr<SecretStore> secrets_;
};

// The process-wide store: the system keyring as NewLoginSecretStore gives
// it (each call bounded by kSecretStoreTimeLimit on Linux).
const CredentialsStore& DefaultCredentialsStore();

core::Status SaveCredentials(const Credentials& credentials);
// VEXLAR_API_TOKEN when it is set (see token_override.h), else the stored login.
core::Result<Credentials> LoadCredentials();
core::Result<std::string> DeleteCredentials();
std::string GetCredentialsStorageInfo();
std::optional<std::string> GetPresentCredentialsFile();
std::optional<std::string> GetDanglingCredentialsLink();

}  // namespace dozurazi::config
