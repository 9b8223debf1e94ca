// The `auth` commands: log in with an API token, log out, show the login.
#include <chrono>
#include <string>

#include "cli/auth_mask.h"
#include "cli/cmdline/output.h"
#include "cli/handlers.h"
#include "cli/token_line.h"
#include "client/client.h"
#include "config/credentials.h"
#include "config/settings.h"
#include "core/context.h"
#include "core/unicode_text.h"
#include "tui/runtime/hidden_input.h"

namespace dozurazi::cli {
namespace {

constexpr auto kLoginValidateTimeout = std::chrono::seconds(30);
constexpr auto kStatusValidateTimeout = std::chrono::seconds(10);

bool isLoggedIn() {
  core::Result<config::Credentials> credentials = config::LoadCredentials();
  return credentials && !credentials->APIToken.empty();
}

// The token as given: the option, else one line of piped input, else a
// hidden prompt on the terminal.
core::Result<std::string> obtainToken(const Invocation& inv) {
  if (!inv.options.token.empty()) return inv.options.token;
  if (!inv.io.stdin_tty) return ReadPipedLine(inv.io.stdin_fd);
  Write(inv.io.out, "Enter your API token: ");
  std::fflush(inv.io.out);
  core::Result<std::string> line = tui::ReadHiddenLine(inv.io.stdin_fd, kMaxTokenLineBytes);
  if (!line) return core::Fail(core::Wrap("reading token", line.error()));
  Write(inv.io.out, "\n");
  return line;
}

// The account becomes the default one. The endpoint written is the one the
// settings resolve to now, not the --endpoint override.
void recordDefaultAccount(const Invocation& inv, const std::string& endpoint,
                          const std::string& account_uuid) {
  core::Result<config::Config> loaded = config::Load();
  config::Config settings = loaded ? *loaded : config::Config{.Endpoint = endpoint};
  settings.DefaultAccountUUID = account_uuid;
  if (core::Status saved = config::SaveGlobalConfig(settings); !saved) {
    Write(inv.io.err, "Warning: could not save config: " + saved.error().message() + "\n");
  }
}

}  // namespace

core::Status runLogin(const Invocation& inv) {
  core::Result<std::string> given = obtainToken(inv);
  if (!given) return core::Fail(given.error());
  std::string token(core::TrimSpace(*given));
  if (token.empty()) return core::Fail("API token is required");

  std::string endpoint = config::GetEffectiveEndpoint(inv.options.endpoint);
  Write(inv.io.out, "Validating token with " + endpoint + "...\n");
  std::fflush(inv.io.out);
  client::Client service = client::NewClient(endpoint, token);
  auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kLoginValidateTimeout);
  core::Result<client::AuthValidateResponse> account = service.ValidateToken(ctx);
  if (!account) return core::Fail(core::Wrap("token validation failed", account.error()));

  config::Credentials credentials{.APIToken = token,
                                  .UserEmail = account->UserEmail,
                                  .AccountUUID = account->AccountUUID,
                                  .AccountName = account->AccountName};
  if (core::Status saved = config::SaveCredentials(credentials); !saved) {
    return core::Fail(core::Wrap("saving credentials", saved.error()));
  }
  recordDefaultAccount(inv, endpoint, account->AccountUUID);

  Write(inv.io.out, "\n✓ Logged in as " + account->UserEmail + "\n" +
                        "  Account: " + account->AccountName + " (" + account->AccountUUID + ")\n" +
                        "  Credentials stored in: " + config::GetCredentialsStorageInfo() +
                        "\n\nYou can now use 'vexlarai chat start' to begin chatting.\n");
  return {};
}

core::Status runLogout(const Invocation& inv) {
  if (!isLoggedIn()) {
    Write(inv.io.out, "Not currently logged in.\n");
    return {};
  }
  core::Result<config::Credentials> credentials = config::LoadCredentials();
  if (core::Status deleted = config::DeleteCredentials(); !deleted) {
    return core::Fail(core::Wrap("deleting credentials", deleted.error()));
  }
  if (credentials && !credentials->UserEmail.empty()) {
    Write(inv.io.out, "Logged out from " + credentials->UserEmail + "\n");
  } else {
    Write(inv.io.out, "Logged out successfully.\n");
  }
  return {};
}

core::Status runStatus(const Invocation& inv) {
  if (!isLoggedIn()) {
    Write(inv.io.out, "Not logged in.\n\nRun 'vexlarai auth login' to authenticate.\n");
    return {};
  }
  core::Result<config::Credentials> credentials = config::LoadCredentials();
  if (!credentials) return core::Fail(core::Wrap("loading credentials", credentials.error()));

  std::string endpoint = config::GetEffectiveEndpoint(inv.options.endpoint);
  Write(inv.io.out,
        "Authentication Status\n"
        "---------------------\n"
        "Logged in as: " +
            credentials->UserEmail + "\nAccount:      " + credentials->AccountName +
            "\nAccount UUID: " + credentials->AccountUUID +
            "\nToken:        " + MaskToken(credentials->APIToken) + "\nStorage:      " +
            config::GetCredentialsStorageInfo() + "\nEndpoint:     " + endpoint + "\n");
  std::fflush(inv.io.out);

  client::Client service = client::NewClient(endpoint, credentials->APIToken);
  auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kStatusValidateTimeout);
  if (service.ValidateToken(ctx)) {
    Write(inv.io.out, "Token status: Valid\n");
  } else {
    // Rejected, unreachable or too slow alike; the cause is not shown.
    Write(inv.io.out,
          "Token status: Invalid or expired\n\n"
          "Your token may have expired. Run 'vexlarai auth login' to re-authenticate.\n");
  }
  return {};
}

}  // namespace dozurazi::cli
