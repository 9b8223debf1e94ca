// Windows-only: the Credential Manager. The login is one generic credential
// of this user on this machine, found by its target name ("service:user",
// as the Linux keyring's label reads); its blob is the secret's bytes as
// given, not text the system would convert.

#include <windows.h>

#include <wincred.h>

#include "config/secret_store.h"
#include "core/wide_text.h"

namespace dozurazi::config {
namespace {

constexpr std::string_view kStoreName = "Windows Credential Manager";
// CRED_MAX_CREDENTIAL_BLOB_SIZE since Windows Vista; mingw-w64's wincred.h
// still has the older 512.
constexpr size_t kMaxBlobBytes = 5 * 512;

std::wstring TargetName(std::string_view service, std::string_view user) {
  return core::Widen(std::string(service) + ":" + std::string(user));
}

core::Error NotFound() {
  return core::Error("secret not found in " + std::string(kStoreName), core::ErrorKind::kNotFound);
}

class CredentialManagerStore final : public SecretStore {
 public:
  core::Status Write(std::string_view service, std::string_view user,
                     std::string_view secret) override {
    // The system's own limit; checked here because not every implementation
    // of the call enforces it, and a blob it cut or refused later would be a
    // login that cannot be read back.
    if (secret.size() > kMaxBlobBytes) {
      return core::Fail("secret too large for " + std::string(kStoreName) + " (" +
                        std::to_string(secret.size()) + " bytes, limit " +
                        std::to_string(kMaxBlobBytes) + ")");
    }
    std::wstring target = TargetName(service, user);
    std::wstring user_name = core::Widen(user);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user_name.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob =
        reinterpret_cast<LPBYTE>(const_cast<char*>(secret.empty() ? "" : secret.data()));
    // This user on this machine, not carried to other machines with a
    // roaming profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) {
      return core::Fail("secret could not be stored: " + core::SystemErrorText(GetLastError()));
    }
    return {};
  }

  core::Result<std::string> Read(std::string_view service, std::string_view user) override {
    std::wstring target = TargetName(service, user);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
      DWORD error = GetLastError();
      if (error == ERROR_NOT_FOUND) return core::Fail(NotFound());
      return core::Fail("secret could not be read: " + core::SystemErrorText(error));
    }
    std::string secret;
    if (credential->CredentialBlob != nullptr) {
      secret.assign(reinterpret_cast<const char*>(credential->CredentialBlob),
                    credential->CredentialBlobSize);
      // The copy in the system's buffer is wiped before it is given back.
      SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    }
    CredFree(credential);
    return secret;
  }

  core::Status Delete(std::string_view service, std::string_view user) override {
    std::wstring target = TargetName(service, user);
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
      DWORD error = GetLastError();
      if (error == ERROR_NOT_FOUND) return core::Fail(NotFound());
      return core::Fail("secret could not be deleted: " + core::SystemErrorText(error));
    }
    return {};
  }

  std::string Name() const override { return std::string(kStoreName); }
};

}  // namespace

std::shared_ptr<SecretStore> NewSystemSecretStore() {
  return std::make_shared<CredentialManagerStore>();
}

std::shared_ptr<SecretStore> NewLoginSecretStore() {
  return NewSystemSecretStore();
}

}  // namespace dozurazi::config
