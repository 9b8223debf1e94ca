#include "config/credentials.h"

#include <gtest/gtest.h>

#include "config/credentials_json.h"
#include "config/file_io.h"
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
