#include "config/token_override.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace dozurazi::config {
namespace {

TEST(TokenOverrideTest, AccountComesFromTheTokensFirstPart) {
  struct Case {
    std::string token;
    std::string account;
  } cases[] = {
      {"vxl_3f2b8c1e-7d4a_9a8b7c6d", "3f2b8c1e-7d4a"},
      {"vxl_acc_key_with_more", "acc"},
      {"vxl__key", ""},      // no account part
      {"vxl_only-one", ""},  // no key part
      {"abc_acc_key", ""},   // not the service's prefix
      {"", ""},
  };
  for (const Case& c : cases) {
    Credentials credentials = CredentialsForToken(c.token);
    EXPECT_EQ(credentials.APIToken, c.token);
    EXPECT_EQ(credentials.AccountUUID, c.account) << c.token;
    EXPECT_EQ(credentials.UserEmail, "");
    EXPECT_EQ(credentials.AccountName, "");
  }
}

TEST(TokenOverrideTest, SetAndNotBlank) {
  struct Case {
    const char* value;  // null: unset
    std::optional<std::string> token;
  } cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"  vxl_a_b\n", "vxl_a_b"},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("VEXLAR_API_TOKEN");
    } else {
      setenv("VEXLAR_API_TOKEN", c.value, 1);
    }
    EXPECT_EQ(TokenOverride(), c.token) << (c.value ? c.value : "(unset)");
    std::optional<Credentials> credentials = TokenOverrideCredentials();
    EXPECT_EQ(credentials.has_value(), c.token.has_value());
    if (credentials) {
      EXPECT_EQ(credentials->APIToken, *c.token);
    }
  }
  unsetenv("VEXLAR_API_TOKEN");
}

}  // namespace
}  // namespace dozurazi::config
