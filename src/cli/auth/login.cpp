#include "cli/auth/login.h"

#include "cli/auth/hidden_token.h"

namespace dozurazi::cli {

core::Result<config::Credentials> LoadLogin() {
  // The first read only asks whether there is a login at all; any failure
  // there means "not logged in". The second read's failure is a real one
  // (an unreadable file, a keyring that broke meanwhile) and says so.
  core::Result<config::Credentials> first = config::LoadCredentials();
  if (!first || first->APIToken.empty()) {
    return core::Fail("not logged in. Run 'vexlarai auth login' first");
  }
  core::Result<config::Credentials> second = config::LoadCredentials();
  if (!second) return core::Fail(core::Wrap("loading credentials", second.error()));
  HideTokenInOutput(second->APIToken);
  return second;
}

}  // namespace dozurazi::cli
