// Windows-only: the login in the Credential Manager and in the private file
// beside the settings, and the reading rules for both files. Under Wine the
// Credential Manager is Wine's own, kept in the prefix's registry.
//
// The entries made here are under a test service name, never the real
// login's, so running the tests on a developer's Windows leaves their login
// alone.
#include <windows.h>

#include <gtest/gtest.h>
#include <wincred.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/credentials.h"
#include "config/credentials_json.h"
#include "config/file_io.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "core/windows_dacl.h"

namespace dozurazi::config {
namespace {

namespace fs = std::filesystem;
using dozurazi::testing::ExpectOwnerOnly;
using dozurazi::testing::kFolderInheritance;
using dozurazi::testing::ScopedVariable;
using dozurazi::testing::ScratchFolder;

const std::string kTestService = "dozurazi-test-" + std::to_string(GetCurrentProcessId());

// The system store under a test service name.
class TestNamedStore final : public SecretStore {
 public:
  core::Status Write(std::string_view service, std::string_view user,
                     std::string_view secret) override {
    return inner_->Write(Renamed(service), user, secret);
  }
  core::Result<std::string> Read(std::string_view service, std::string_view user) override {
    return inner_->Read(Renamed(service), user);
  }
  core::Status Delete(std::string_view service, std::string_view user) override {
    return inner_->Delete(Renamed(service), user);
  }
  std::string Name() const override { return inner_->Name(); }

 private:
  static std::string Renamed(std::string_view service) {
    return kTestService + "-" + std::string(service);
  }
  std::shared_ptr<SecretStore> inner_ = NewSystemSecretStore();
};

// The entry as the system holds it, read without our store.
struct RawEntry {
  DWORD type = 0;
  DWORD persist = 0;
  std::string user;
  std::string blob;
};

std::optional<RawEntry> ReadRaw(const std::string& target) {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(core::Widen(target).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    return std::nullopt;
  }
  RawEntry entry{credential->Type, credential->Persist,
                 credential->UserName ? core::Narrow(credential->UserName) : "",
                 std::string(reinterpret_cast<const char*>(credential->CredentialBlob),
                             credential->CredentialBlobSize)};
  CredFree(credential);
  return entry;
}

TEST(CredentialManager, SaveLoadDeleteRoundTrip) {
  auto store = NewSystemSecretStore();
  EXPECT_EQ(store->Name(), "Windows Credential Manager");
  const std::string secret = R"({"api_token":"tok-é","account_name":"Zoë"})";
  ASSERT_TRUE(store->Write(kTestService, "api-token", secret));

  // A generic entry of this machine named "service:user", the bytes as given.
  auto raw = ReadRaw(kTestService + ":api-token");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(raw->persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_EQ(raw->user, "api-token");
  EXPECT_EQ(raw->blob, secret);

  EXPECT_EQ(store->Read(kTestService, "api-token").value(), secret);
  ASSERT_TRUE(store->Write(kTestService, "api-token", "replaced"));
  EXPECT_EQ(store->Read(kTestService, "api-token").value(), "replaced");

  ASSERT_TRUE(store->Delete(kTestService, "api-token"));
  for (auto missing : {store->Read(kTestService, "api-token").error(),
                       store->Delete(kTestService, "api-token").error()}) {
    EXPECT_TRUE(missing.IsNotFound());
    EXPECT_EQ(missing.message(), "secret not found in Windows Credential Manager");
  }
}

TEST(CredentialManager, TheBlobLimitIsCheckedBeforeTheCall) {
  auto store = NewSystemSecretStore();
  auto fits = store->Write(kTestService, "limit", std::string(2560, 'x'));
  ASSERT_TRUE(fits) << fits.error().message();
  EXPECT_EQ(store->Read(kTestService, "limit").value().size(), 2560u);
  // Wine would store this; Windows would refuse it. Neither is asked.
  auto refused = store->Write(kTestService, "limit", std::string(2561, 'y'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "secret too large for Windows Credential Manager (2561 bytes, limit 2560)");
  EXPECT_EQ(store->Read(kTestService, "limit").value(), std::string(2560, 'x'));
  ASSERT_TRUE(store->Delete(kTestService, "limit"));
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A home of its own (USERPROFILE) and a working folder, as the settings and
// the credentials file are found from them.
class WindowsHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "home");
    fs::create_directories(root_.path() / "work");
    saved_cwd_ = fs::current_path();
    fs::current_path(root_.path() / "work");
    SetGlobalConfigFile("");
  }
  void TearDown() override { fs::current_path(saved_cwd_); }

  std::string Home() const { return root_.Text("home"); }
  std::string ConfigDir() const { return Home() + "\\.config\\dozurazi"; }
  std::string CredentialsFile() const { return ConfigDir() + "\\credentials.json"; }

  ScratchFolder root_{"dozurazi-home"};
  ScopedVariable profile_{L"USERPROFILE", core::Widen(root_.Text("home"))};
  fs::path saved_cwd_;
};

const Credentials kLogin{.APIToken = "tok-123", .UserEmail = "ada@example.com"};

TEST_F(WindowsHomeTest, TheLoginGoesToTheCredentialManagerAndNoFile) {
  CredentialsStore store(std::make_shared<TestNamedStore>());
  ASSERT_TRUE(store.Save(kLogin));
  auto raw = ReadRaw(kTestService + "-dozurazi-cli:api-token");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->blob, EncodeCredentialsCompact(kLogin).value());
  EXPECT_FALSE(PathPresent(CredentialsFile()));
  EXPECT_EQ(store.Load().value(), kLogin);
  EXPECT_EQ(store.StorageInfo(), "Windows Credential Manager");
  ASSERT_TRUE(store.Delete());
  EXPECT_FALSE(ReadRaw(kTestService + "-dozurazi-cli:api-token"));
  EXPECT_EQ(store.StorageInfo(), "Not stored");
}

TEST_F(WindowsHomeTest, ALoginTooLargeForTheEntryGoesToAPrivateFile) {
  CredentialsStore store(std::make_shared<TestNamedStore>());
  Credentials big = kLogin;
  big.APIToken += std::string(kMaxKeyringSecretBytes, 'x');
  ASSERT_TRUE(store.Save(big));
  EXPECT_FALSE(ReadRaw(kTestService + "-dozurazi-cli:api-token"));
  EXPECT_EQ(GetConfigDir().value(), ConfigDir());
  ASSERT_TRUE(PathExists(CredentialsFile()));
  EXPECT_EQ(DecodeCredentials(ReadAll(CredentialsFile())).value(), big);
  // The file is private (mode 600) in a private folder (700) whose entry
  // what is made inside inherits.
  ExpectOwnerOnly(CredentialsFile(), 0);
  ExpectOwnerOnly(ConfigDir(), kFolderInheritance);
  EXPECT_EQ(store.StorageInfo(), "File: " + CredentialsFile());
  EXPECT_EQ(store.PresentFile(), CredentialsFile());
  ASSERT_TRUE(store.Delete());
  EXPECT_FALSE(PathPresent(CredentialsFile()));
  EXPECT_EQ(store.Load().error().message(), "not logged in. Run 'vexlarai auth login'");
}

TEST_F(WindowsHomeTest, FilesToReadAreRegularAndSmall) {
  const std::string folder = root_.Text("folder");
  fs::create_directories(folder);
  const std::string huge = root_.Text("huge.yaml");
  std::ofstream(huge, std::ios::binary) << std::string(kMaxReadFileBytes + 1, ' ');
  const std::string missing = root_.Text("missing.yaml");

  struct Case {
    std::string path;
    std::string error;  // empty: readable
  };
  const std::vector<Case> cases = {
      {folder, folder + ": not a regular file"},
      {huge, huge + ": larger than 1048576 bytes"},
      // Devices are refused by name, without being opened; NUL reads empty.
      {"CON", "CON: not a regular file"},
      {"\\\\.\\pipe\\dozurazi-none", "\\\\.\\pipe\\dozurazi-none: not a regular file"},
      {"NUL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto read = ReadWholeFile(c.path);
    auto checked = CheckReadableFile(c.path);
    if (c.error.empty()) {
      EXPECT_EQ(read.value(), "");
      EXPECT_TRUE(checked);
    } else {
      EXPECT_EQ(read.error().message(), c.error);
      EXPECT_EQ(checked.error().message(), c.error);
    }
  }
  auto absent = ReadWholeFile(missing);
  ASSERT_FALSE(absent);
  EXPECT_TRUE(absent.error().IsNotFound());
  EXPECT_TRUE(absent.error().message().starts_with("open " + missing + ": "));
  EXPECT_TRUE(CheckReadableFile(missing));

  // Read byte for byte, as written.
  const std::string settings = root_.Text("config.yaml");
  std::ofstream(settings, std::ios::binary) << "endpoint: x\r\nkey: é\n";
  EXPECT_EQ(ReadWholeFile(settings).value(), "endpoint: x\r\nkey: é\n");
}

TEST_F(WindowsHomeTest, FoldersAreMadeDownFromTheRootWithEitherSlash) {
  const std::string deep = root_.Text("a") + "/b\\\\c/";
  ASSERT_TRUE(MakeDirs(deep, 0700));
  ExpectOwnerOnly(root_.path() / "a", kFolderInheritance);
  ExpectOwnerOnly(root_.path() / "a" / "b" / "c", kFolderInheritance);
  EXPECT_TRUE(MakeDirs(deep, 0700));  // already there

  const std::string plain = root_.Text("plain") + "\\inside";
  ASSERT_TRUE(MakeDirs(plain, 0755));
  EXPECT_FALSE(dozurazi::testing::ReadDacl(plain).is_protected);

  std::ofstream(root_.path() / "file") << "x";
  auto blocked = MakeDirs(root_.Text("file") + "\\sub", 0700);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message(), "mkdir " + root_.Text("file") + ": not a folder");
}

TEST_F(WindowsHomeTest, TheProjectFileIsNamedWithBackslashes) {
  EXPECT_EQ(ProjectConfigPath(), root_.Text("work") + "\\.dozurazi\\config.yaml");
  const std::string folder = root_.Text("work") + "\\.dozurazi\\config.yaml";
  fs::create_directories(folder);
  auto checked = CheckSettingsFiles();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), "reading settings: " + folder + ": not a regular file");
}

}  // namespace
}  // namespace dozurazi::config
