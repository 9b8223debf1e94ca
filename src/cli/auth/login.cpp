#include "cli/auth/login.h"

#include "cli/auth/hidden_token.h"

namespace dozurazi::cli {

core::Result<config::Credentials> LoadLogin() {
  // Any failure to find a login means "not logged in": the store is read
  // once, so an ask pays for one keyring round trip, not two.
  core::Result<config::Credentials> login = config::LoadCredentials();
  if (!login || login->APIToken.empty()) {
    return core::Fail("not logged in. Run 'vexlarai auth login' first");
  }
  HideTokenInOutput(login->APIToken);
  return login;
}

}  // namespace dozurazi::cli
