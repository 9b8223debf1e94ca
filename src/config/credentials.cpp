#include "config/credentials.h"

#include "config/credentials_json.h"
#include "config/file_io.h"
#include "config/settings.h"
#include "config/token_override.h"
#include "core/paths.h"

namespace dozurazi::config {
namespace {

core::Result<std::string> CredentialsFilePath() {
  auto dir = GetConfigDir();
  if (!dir) return core::Fail(dir.error());
  return core::JoinPath(*dir, kCredentialsFileName);
}

}  // namespace

core::Status CredentialsStore::SaveToKeyring(const Credentials& credentials) const {
  auto secret = EncodeCredentialsCompact(credentials);
  if (!secret) return core::Fail(core::Wrap("marshaling credentials", secret.error()));
  if (!secrets_) return core::Fail("saving to keyring: no keyring available");
  if (secret->size() > kMaxKeyringSecretBytes) {
    return core::Fail("saving to keyring: secret too large (" + std::to_string(secret->size()) +
                      " bytes, limit " + std::to_string(kMaxKeyringSecretBytes) + ")");
  }
  if (auto written = secrets_->Write(kKeyringService, kKeyringUser, *secret); !written) {
    return core::Fail(core::Wrap("saving to keyring", written.error()));
  }
  return {};
}

core::Result<Credentials> CredentialsStore::LoadFromKeyring() const {
  if (!secrets_) return core::Fail("loading from keyring: no keyring available");
  auto secret = secrets_->Read(kKeyringService, kKeyringUser);
  if (!secret) return core::Fail(core::Wrap("loading from keyring", secret.error()));
  auto credentials = DecodeCredentials(*secret);
  if (!credentials) return core::Fail(core::Wrap("unmarshaling credentials", credentials.error()));
  return credentials;
}

core::Status CredentialsStore::SaveToFile(const Credentials& credentials) const {
  if (auto made = EnsureConfigDir(); !made) return made;
  auto path = CredentialsFilePath();
  if (!path) return core::Fail(path.error());
  auto text = EncodeCredentialsIndented(credentials);
  if (!text) return core::Fail(core::Wrap("marshaling credentials", text.error()));
  // The temporary file is owner-only from its creation, so the token is
  // never readable by others, not even for a moment; an existing file keeps
  // its mode without any group or other bits.
  if (auto written = core::WriteFileAtomic(*path, *text, 0600, 0700); !written) {
    return core::Fail(core::Wrap("writing credentials file", written.error()));
  }
  return {};
}

core::Result<Credentials> CredentialsStore::LoadFromFile() const {
  auto path = CredentialsFilePath();
  if (!path) return core::Fail(path.error());
  auto text = ReadWholeFile(*path);
  if (!text) {
    if (text.error().IsNotFound()) return core::Fail("not logged in. Run 'vexlarai auth login'");
    return core::Fail(core::Wrap("reading credentials file", text.error()));
  }
  auto credentials = DecodeCredentials(*text);
  if (!credentials) return core::Fail(core::Wrap("unmarshaling credentials", credentials.error()));
  return credentials;
}

core::Status CredentialsStore::Save(const Credentials& credentials) const {
  // A keyring failure is not the user's concern: the file takes over, and a
  // file left from an earlier fallback stays when the keyring works.
  if (SaveToKeyring(credentials)) return {};
  return SaveToFile(credentials);
}

core::Result<Credentials> CredentialsStore::Load() const {
  if (auto credentials = LoadFromKeyring()) return credentials;
  return LoadFromFile();
}

core::Result<std::string> CredentialsStore::Delete() const {
  if (secrets_) (void)secrets_->Delete(kKeyringService, kKeyringUser);
  auto path = CredentialsFilePath();
  if (!path) return core::Fail(path.error());
  if (!PathExists(*path)) return std::string();
  std::optional<std::string> target = LinkTarget(*path);
  if (!target) {
    if (auto removed = RemoveFile(*path); !removed) return core::Fail(removed.error());
    return std::string();
  }
  // Removing the link would leave the token in the file it points to (a
  // dotfiles folder, say): the login goes from there, and the link stays for
  // the next login to write through.
  const std::string where = *target + " (the file " + *path + " links to)";
  auto text = ReadWholeFile(*target);
  std::optional<std::string> rest = text ? CredentialsTextWithoutLogin(*text) : std::nullopt;
  if (rest) {
    if (auto written = core::WriteFileAtomic(*path, *rest, 0600, 0700); !written) {
      return core::Fail(written.error());
    }
    return "Removed the login from " + where + "; its other keys were kept";
  }
  if (auto removed = RemoveFile(*target); !removed) return core::Fail(removed.error());
  return "Removed " + where;
}

std::string CredentialsStore::StorageInfo() const {
  if (LoadFromKeyring()) return secrets_->Name();
  if (auto path = CredentialsFilePath(); path && PathExists(*path)) return "File: " + *path;
  return "Not stored";
}

std::optional<std::string> CredentialsStore::PresentFile() const {
  auto path = CredentialsFilePath();
  if (!path) return std::nullopt;
  if (!PathPresent(*path) || DanglingLink()) return std::nullopt;
  return *path;
}

std::optional<std::string> CredentialsStore::DanglingLink() const {
  auto path = CredentialsFilePath();
  if (!path || !PathPresent(*path) || PathExists(*path) || !LinkTarget(*path)) return std::nullopt;
  return *path;
}

const CredentialsStore& DefaultCredentialsStore() {
  static const CredentialsStore store(NewLoginSecretStore());
  return store;
}

core::Status SaveCredentials(const Credentials& credentials) {
  return DefaultCredentialsStore().Save(credentials);
}
core::Result<Credentials> LoadCredentials() {
  if (std::optional<Credentials> from_environment = TokenOverrideCredentials()) {
    return *from_environment;
  }
  return DefaultCredentialsStore().Load();
}
core::Result<std::string> DeleteCredentials() {
  return DefaultCredentialsStore().Delete();
}
std::string GetCredentialsStorageInfo() {
  return DefaultCredentialsStore().StorageInfo();
}
std::optional<std::string> GetPresentCredentialsFile() {
  return DefaultCredentialsStore().PresentFile();
}
std::optional<std::string> GetDanglingCredentialsLink() {
  return DefaultCredentialsStore().DanglingLink();
}

}  // namespace dozurazi::config
