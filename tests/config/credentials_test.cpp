#include "config/credentials.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "config/credentials_json.h"
#include "config/file_io.h"
#include "config/login_lock.h"
#include "fake_secret_stores.h"
#include "temp_home.h"

namespace dozurazi::config {
namespace {

using testing::FailingStore;
using testing::HangingStore;
using testing::MemoryStore;

const Credentials kLogin{.APIToken = "tok-123",
                         .UserEmail = "ada@example.com",
                         .AccountUUID = "acc-1",
                         .AccountName = "Ada's \"team\""};

constexpr std::string_view kCompact =
    R"({"api_token":"tok-123","user_email":"ada@example.com","account_uuid":"acc-1",)"
    R"("account_name":"Ada's \"team\""})";

constexpr std::string_view kIndented = R"({
  "api_token": "tok-123",
  "user_email": "ada@example.com",
  "account_uuid": "acc-1",
  "account_name": "Ada's \"team\""
})";

constexpr std::string_view kNotLoggedIn = "not logged in. Run 'vexlarai auth login'";

class CredentialsTest : public testing::TempHomeTest {
 protected:
  std::string FilePath() const { return ConfigDir() + "/credentials.json"; }
};

TEST_F(CredentialsTest, WorkingKeyringHoldsTheCompactRecordOnly) {
  auto keyring = std::make_shared<MemoryStore>();
  CredentialsStore store(keyring);
  ASSERT_TRUE(store.Save(kLogin));
  EXPECT_EQ(
      keyring->Entries(),
      (std::map<std::string, std::string>{{"dozurazi-cli:api-token", std::string(kCompact)}}));
  EXPECT_FALSE(PathExists(FilePath()));
  EXPECT_EQ(store.Load().value(), kLogin);
  EXPECT_EQ(store.StorageInfo(), "Memory keyring");
}

TEST_F(CredentialsTest, FailingOrAbsentKeyringFallsBackToAPrivateFile) {
  for (auto keyring : {std::shared_ptr<SecretStore>(std::make_shared<FailingStore>()),
                       std::shared_ptr<SecretStore>()}) {
    CredentialsStore store(keyring);
    ASSERT_TRUE(store.Save(kLogin));
    EXPECT_EQ(ReadFile(FilePath()), kIndented);
    EXPECT_EQ(Mode(FilePath()), 0600u);
    EXPECT_EQ(Mode(ConfigDir()), 0700u);
    EXPECT_EQ(store.Load().value(), kLogin);
    EXPECT_EQ(store.StorageInfo(), "File: " + FilePath());
    ASSERT_TRUE(store.Delete());
    EXPECT_FALSE(PathExists(FilePath()));
  }
}

TEST_F(CredentialsTest, RecordTooLargeForTheKeyringGoesToTheFile) {
  auto keyring = std::make_shared<MemoryStore>();
  CredentialsStore store(keyring);
  Credentials big = kLogin;
  // 2560 bytes of compact JSON is the limit: one byte more is refused.
  size_t room = kMaxKeyringSecretBytes - kCompact.size();
  big.APIToken += std::string(room, 'x');
  ASSERT_TRUE(store.Save(big));
  EXPECT_EQ(keyring->Entries().size(), 1u);
  EXPECT_FALSE(PathExists(FilePath()));

  big.APIToken += "x";
  ASSERT_TRUE(store.Save(big));
  EXPECT_TRUE(PathExists(FilePath()));
  EXPECT_EQ(DecodeCredentials(ReadFile(FilePath())).value(), big);
}

TEST_F(CredentialsTest, EntryWinsOverFileAndDeleteRemovesBoth) {
  auto keyring = std::make_shared<MemoryStore>();
  WriteFile(FilePath(), R"({"api_token":"from-file"})");
  keyring->Seed(std::string(kCompact));
  CredentialsStore store(keyring);
  EXPECT_EQ(store.Load().value(), kLogin);
  ASSERT_TRUE(store.Delete());
  EXPECT_TRUE(keyring->Entries().empty());
  EXPECT_FALSE(PathExists(FilePath()));
}

TEST_F(CredentialsTest, NothingStored) {
  CredentialsStore store(std::make_shared<MemoryStore>());
  EXPECT_EQ(store.Load().error().message(), kNotLoggedIn);
  EXPECT_TRUE(store.Delete());
  EXPECT_EQ(store.StorageInfo(), "Not stored");
}

TEST_F(CredentialsTest, UndecodableEntryFallsBackToTheFile) {
  auto keyring = std::make_shared<MemoryStore>();
  keyring->Seed("not json");
  CredentialsStore store(keyring);
  EXPECT_EQ(store.Load().error().message(), kNotLoggedIn);
  EXPECT_EQ(store.StorageInfo(), "Not stored");
  WriteFile(FilePath(), std::string(kIndented));
  EXPECT_EQ(store.Load().value(), kLogin);
}

TEST_F(CredentialsTest, FileErrors) {
  CredentialsStore store(nullptr);
  WriteFile(FilePath(), "{broken");
  EXPECT_EQ(store.Load().error().message(), "unmarshaling credentials: invalid JSON");
  std::filesystem::remove(FilePath());
  std::filesystem::create_directories(FilePath());  // a folder where the file should be
  EXPECT_EQ(store.Load().error().message(),
            "reading credentials file: " + FilePath() + ": not a regular file");
  EXPECT_FALSE(store.Save(kLogin));
}

// A FIFO would block the read until a writer came, /dev/zero would never end.
TEST_F(CredentialsTest, SpecialOrHugeFilesFailAtOnce) {
  CredentialsStore store(nullptr);
  std::filesystem::create_directories(ConfigDir());
  ASSERT_EQ(mkfifo(FilePath().c_str(), 0600), 0);
  EXPECT_EQ(store.Load().error().message(),
            "reading credentials file: " + FilePath() + ": not a regular file");
  std::filesystem::remove(FilePath());
  std::filesystem::create_symlink("/dev/zero", FilePath());
  EXPECT_EQ(store.Load().error().message(),
            "reading credentials file: " + FilePath() + ": not a regular file");
  std::filesystem::remove(FilePath());
  WriteFile(FilePath(), std::string(kMaxReadFileBytes + 1, ' '));
  EXPECT_EQ(store.Load().error().message(),
            "reading credentials file: " + FilePath() + ": larger than 1048576 bytes");
}

TEST_F(CredentialsTest, SavingThroughALinkKeepsTheLinkAndAPrivateMode) {
  CredentialsStore store(nullptr);
  const std::string target = root_ + "/dotfiles/credentials.json";
  WriteFile(target, "{}");
  std::filesystem::permissions(target, std::filesystem::perms(0644));
  std::filesystem::create_directories(ConfigDir());
  std::filesystem::create_symlink(target, FilePath());
  ASSERT_TRUE(store.Save(kLogin));
  EXPECT_TRUE(std::filesystem::is_symlink(FilePath()));
  EXPECT_EQ(ReadFile(target), kIndented);
  // An existing mode stays, but never with group or other bits on a token.
  EXPECT_EQ(Mode(target), 0600u);
  std::filesystem::permissions(target, std::filesystem::perms(0400));
  ASSERT_TRUE(store.Save(kLogin));
  EXPECT_EQ(Mode(target), 0400u);
}

// Logging out through a link takes the token out of the file the link points
// to, not only the link; a link to nothing holds no login.
TEST_F(CredentialsTest, DeletingThroughALinkRemovesTheLoginFromItsTarget) {
  const std::string target = root_ + "/dotfiles/credentials.json";
  struct Case {
    const char* name;
    std::optional<std::string> target_text;   // nullopt: the link dangles
    std::optional<std::string> target_after;  // nullopt: removed
    std::string said;
  } cases[] = {
      {"only the login", std::string(kIndented), std::nullopt,
       "Removed " + target + " (the file " + FilePath() + " links to)"},
      {"other keys too", R"({"API_Token":"tok-123","note":"mine","user_email":"a"})",
       "{\n  \"note\": \"mine\"\n}",
       "Removed the login from " + target + " (the file " + FilePath() +
           " links to); its other keys were kept"},
      {"not JSON", "tok-123", std::nullopt,
       "Removed " + target + " (the file " + FilePath() + " links to)"},
      {"dangling", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(root_ + "/dotfiles");
    std::filesystem::create_directories(ConfigDir());
    std::filesystem::remove(FilePath());
    std::filesystem::create_directories(root_ + "/dotfiles");
    if (c.target_text) WriteFile(target, *c.target_text);
    std::filesystem::create_symlink(target, FilePath());
    CredentialsStore store(nullptr);
    EXPECT_EQ(store.PresentFile().has_value(), c.target_text.has_value()) << c.name;
    EXPECT_EQ(store.DanglingLink().has_value(), !c.target_text.has_value()) << c.name;
    auto deleted = store.Delete();
    ASSERT_TRUE(deleted) << c.name << ": " << deleted.error().message();
    EXPECT_EQ(*deleted, c.said) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(FilePath())) << c.name;
    if (c.target_after) {
      EXPECT_EQ(ReadFile(target), *c.target_after) << c.name;
      EXPECT_EQ(Mode(target), 0600u) << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
    }
    auto left = store.Load();
    EXPECT_TRUE(!left || left->APIToken.empty()) << c.name;
  }
}

// Two logins at once, each writing its token and then, a moment later, its
// account into the settings: under the lock the pair that ends up stored is
// always one login's, never one's token with the other's account.
TEST_F(CredentialsTest, TwoLoginsAtOnceNeverMixTheirTokenAndAccount) {
  auto login = [&](const std::string& name, int before_ms, int between_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(before_ms));
    auto lock = LoginLock::Acquire();
    if (!lock) _exit(2);
    CredentialsStore store(nullptr);
    if (!store.Save({.APIToken = "tok-" + name, .AccountUUID = "acc-" + name})) _exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(between_ms));
    if (!SaveGlobalConfig({.Endpoint = "https://e", .DefaultAccountUUID = "acc-" + name})) _exit(4);
    _exit(0);
  };
  // Without the lock, b's pair lands between a's two writes: b's token, a's account.
  pid_t a = fork();
  ASSERT_GE(a, 0);
  if (a == 0) login("a", 0, 300);
  pid_t b = fork();
  ASSERT_GE(b, 0);
  if (b == 0) login("b", 100, 0);
  for (pid_t child : {a, b}) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  auto stored = CredentialsStore(nullptr).Load();
  ASSERT_TRUE(stored);
  auto settings = Load();
  ASSERT_TRUE(settings);
  EXPECT_EQ("acc-" + stored->APIToken.substr(4), settings->DefaultAccountUUID);
  EXPECT_EQ(stored->AccountUUID, settings->DefaultAccountUUID);
}

TEST_F(CredentialsTest, TextThatIsNotUTF8IsRefusedNotAltered) {
  CredentialsStore store(std::make_shared<MemoryStore>());
  Credentials bad = kLogin;
  bad.APIToken = "tok\xff";
  auto saved = store.Save(bad);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().message().starts_with("marshaling credentials: "));
  EXPECT_FALSE(PathExists(FilePath()));
}

TEST_F(CredentialsTest, HangingKeyringIsBoundedAndFallsBack) {
  auto hanging = std::make_shared<HangingStore>();
  CredentialsStore store(NewBoundedSecretStore(hanging, std::chrono::milliseconds(20)));
  ASSERT_TRUE(store.Save(kLogin));
  EXPECT_EQ(ReadFile(FilePath()), kIndented);
  // While the first call is stuck, later ones give up at once.
  EXPECT_EQ(store.Load().value(), kLogin);
  EXPECT_EQ(store.StorageInfo(), "File: " + FilePath());
  EXPECT_EQ(hanging->Calls(), 1);
  hanging->Release();
}

TEST(CredentialsJSON, DecodeCases) {
  struct Case {
    std::string json;
    std::optional<Credentials> want;  // nullopt: an error
  };
  const std::vector<Case> cases = {
      {R"({"API_TOKEN":"t","User_Email":"e"})", Credentials{.APIToken = "t", .UserEmail = "e"}},
      {R"({"api_token":"t","extra":{"x":1},"account_name":null})", Credentials{.APIToken = "t"}},
      {"{}", Credentials{}},
      {R"({"api_token":42})", std::nullopt},
      {R"(["api_token"])", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = DecodeCredentials(c.json);
    if (c.want) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, *c.want);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

}  // namespace
}  // namespace dozurazi::config

namespace dozurazi::config {
namespace {

// Linking libsecret would make every start pay for loading GLib; it must
// only arrive through dlopen when the keyring is first used (never, here).
TEST(SecretStoreLoading, LibsecretIsNotLinked) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream ss;
  ss << maps.rdbuf();
  EXPECT_EQ(ss.str().find("libsecret"), std::string::npos);
  EXPECT_EQ(ss.str().find("libglib"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::config
