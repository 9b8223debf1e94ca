// Round trips through a real Secret Service. They run inside the private
// session of scripts/with-keyring.sh only: elsewhere they would read and
// overwrite the developer's own login entry.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "config/credentials.h"
#include "config/file_io.h"
#include "temp_home.h"

namespace dozurazi::config {
namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class KeyringTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DOZURAZI_KEYRING_READY")) {
      GTEST_SKIP() << "no private Secret Service session; run under scripts/with-keyring.sh";
    }
    keyring_ = NewBoundedSecretStore(NewSystemSecretStore(), kSecretStoreTimeLimit);
    if (auto probe = keyring_->Write("dozurazi-cli-probe", "probe", "x"); !probe) {
      GTEST_SKIP() << "Secret Service not reachable: " << probe.error().message();
    }
    (void)keyring_->Delete("dozurazi-cli-probe", "probe");
    TempHomeTest::SetUp();
  }

  std::shared_ptr<SecretStore> keyring_;
};

TEST_F(KeyringTest, RoundTripThroughTheSecretService) {
  const Credentials login{.APIToken = "tok-real",
                          .UserEmail = "ada@example.com",
                          .AccountUUID = "acc-1",
                          .AccountName = "Ada"};
  CredentialsStore store(keyring_);
  ASSERT_TRUE(store.Save(login));
  EXPECT_EQ(RunCommand("secret-tool lookup service dozurazi-cli username api-token"),
            R"({"api_token":"tok-real","user_email":"ada@example.com","account_uuid":"acc-1",)"
            R"("account_name":"Ada"})");
  EXPECT_FALSE(PathExists(ConfigDir() + "/credentials.json"));
  EXPECT_EQ(store.Load().value(), login);
  EXPECT_EQ(store.StorageInfo(), "Secret Service keyring");

  ASSERT_TRUE(store.Delete());
  EXPECT_EQ(RunCommand("secret-tool lookup service dozurazi-cli username api-token"), "");
  EXPECT_EQ(store.Load().error().message(), "not logged in. Run 'vexlarai auth login'");
  EXPECT_EQ(store.StorageInfo(), "Not stored");
}

TEST_F(KeyringTest, MissingEntryIsNotFound) {
  auto read = keyring_->Read("dozurazi-cli-absent", "nobody");
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().IsNotFound());
}

}  // namespace
}  // namespace dozurazi::config
