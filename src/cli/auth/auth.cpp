// The `auth` commands: log in with an API token, log out, show the login.
#include <chrono>
#include <string>

#include "cli/ask/terminal_text.h"
#include "cli/auth/auth_mask.h"
#include "cli/auth/auth_status_json.h"
#include "cli/auth/auth_token_override.h"
#include "cli/auth/hidden_token.h"
#include "cli/auth/token_line.h"
#include "cli/cmdline/output.h"
#include "cli/endpoint_choice.h"
#include "cli/handlers.h"
#include "client/client.h"
#include "config/credentials.h"
#include "config/login_lock.h"
#include "config/settings.h"
#include "config/token_override.h"
#include "core/context.h"
#include "core/unicode_text.h"
#include "tui/runtime/hidden_input.h"

namespace dozurazi::cli {
namespace {

constexpr auto kLoginValidateTimeout = std::chrono::seconds(30);
constexpr auto kStatusValidateTimeout = std::chrono::seconds(10);

// The stored login only: VEXLAR_API_TOKEN is never stored, so it is never
// logged out either.
bool IsLoggedIn() {
  core::Result<config::Credentials> credentials = config::DefaultCredentialsStore().Load();
  return credentials && !credentials->APIToken.empty();
}

// The token as given: the option, else one line of piped input, else a
// hidden prompt on the terminal. A terminal whose echo cannot be switched off
// here (a Cygwin or MSYS one on Windows) is read like a pipe.
core::Result<std::string> ObtainToken(const Invocation& inv) {
  // `--token -` reads it as if no token were given (a pipe, else a hidden
  // prompt), so it never shows in the process list.
  if (!inv.options.token.empty() && inv.options.token != "-") return inv.options.token;
  if (!inv.io.stdin_console) return ReadPipedLine(inv.io.stdin_fd);
  Write(inv.io.out, "Enter your API token: ");
  Flush(inv.io.out);
  core::Result<std::string> line = tui::ReadHiddenLine(inv.io.stdin_fd, kMaxTokenLineBytes);
  if (!line) return core::Fail(core::Wrap("reading token", line.error()));
  Write(inv.io.out, "\n");
  return line;
}

// The account becomes the default one. The endpoint written is the one the
// settings resolve to now, not the --endpoint override, and never one from a
// project file: a cloned repository must not decide where later runs from
// any folder send the token.
void RecordDefaultAccount(const Invocation& inv, const config::EndpointChoice& used,
                          const std::string& account_uuid) {
  core::Result<config::Config> loaded = config::LoadToSave();
  std::string fallback = used.source == config::EndpointSource::kProjectFile
                             ? std::string(config::kDefaultEndpoint)
                             : used.endpoint;
  config::Config settings = loaded ? *loaded : config::Config{.Endpoint = fallback};
  settings.DefaultAccountUUID = account_uuid;
  if (core::Status saved = config::SaveGlobalConfig(settings); !saved) {
    Write(inv.io.err, "Warning: could not save config: " + saved.error().message() + "\n");
  }
}

// With no usable login, a credentials file that cannot be read or decoded
// would stay forever: every later command takes it for no login at all.
core::Status RemoveUnusableLogin(const Invocation& inv) {
  if (std::optional<std::string> link = config::GetDanglingCredentialsLink()) {
    Write(inv.io.out, "No login was stored: " + *link + " links to a file that does not exist\n");
    return {};
  }
  std::optional<std::string> leftover = config::GetPresentCredentialsFile();
  if (!leftover) return {};
  auto deleted = config::DeleteCredentials();
  if (!deleted) return core::Fail(core::Wrap("deleting credentials", deleted.error()));
  Write(inv.io.out, deleted->empty() ? "Removed the unusable credentials file " + *leftover + "\n"
                                     : *deleted + "\n");
  return {};
}

// A settings file the lookups skip may name the endpoint, the trust list or
// `history: false`; logging in past it would send the token to the default
// endpoint and then rewrite the file without them.
core::Status RefuseUnusableSettings() {
  std::optional<std::string> problem = config::GlobalSettingsProblem();
  if (!problem) return {};
  return core::Fail("the settings file cannot be used: " + NeutralizeControls(*problem) +
                    ". Fix the file or move it away, then log in again");
}

// `auth status --json` for the stored login: the same fields, validated
// the same way, as one object.
core::Status StoredStatusJson(const Invocation& inv, const config::Credentials& credentials,
                              const std::string& endpoint) {
  client::Client service = client::NewClient(endpoint, credentials.APIToken);
  auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kStatusValidateTimeout);
  AuthStatusFields fields{.logged_in = true,
                          .source = "stored",
                          .user_email = credentials.UserEmail,
                          .account_name = credentials.AccountName,
                          .account_uuid = credentials.AccountUUID,
                          .masked_token = MaskToken(credentials.APIToken),
                          .storage = config::GetCredentialsStorageInfo(),
                          .endpoint = endpoint};
  SetTokenCheck(fields, service.CheckToken(ctx));
  Write(inv.io.out, AuthStatusJson(fields));
  return {};
}

}  // namespace

core::Status runLogin(const Invocation& inv) {
  if (core::Status usable = RefuseUnusableSettings(); !usable) return usable;
  core::Result<std::string> given = ObtainToken(inv);
  if (!given) return core::Fail(given.error());
  std::string token(core::TrimSpace(*given));
  if (token.empty()) return core::Fail("API token is required");
  HideTokenInOutput(token);

  config::EndpointChoice chosen = EffectiveEndpoint(inv);
  const std::string& endpoint = chosen.endpoint;
  Write(inv.io.out, "Validating token with " + endpoint + "...\n");
  Flush(inv.io.out);
  client::Client service = client::NewClient(endpoint, token);
  auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kLoginValidateTimeout);
  core::Result<client::AuthValidateResponse> account = service.ValidateToken(ctx);
  if (!account) return core::Fail(core::Wrap("token validation failed", account.error()));

  config::Credentials credentials{.APIToken = token,
                                  .UserEmail = account->UserEmail,
                                  .AccountUUID = account->AccountUUID,
                                  .AccountName = account->AccountName};
  {
    // Another login at the same time waits here, so the token and the
    // default account stored are always one login's pair.
    auto lock = config::LoginLock::Acquire();
    if (!lock) return core::Fail(core::Wrap("saving credentials", lock.error()));
    if (core::Status saved = config::SaveCredentials(credentials); !saved) {
      return core::Fail(core::Wrap("saving credentials", saved.error()));
    }
    RecordDefaultAccount(inv, chosen, account->AccountUUID);
  }

  Write(inv.io.out, "\n✓ Logged in as " + account->UserEmail + "\n" +
                        "  Account: " + account->AccountName + " (" + account->AccountUUID + ")\n" +
                        "  Credentials stored in: " + config::GetCredentialsStorageInfo() +
                        "\n\nYou can now use 'vexlarai chat start' to begin chatting.\n");
  Write(inv.io.err, TokenOverrideNotice());
  return {};
}

core::Status runLogout(const Invocation& inv) {
  Write(inv.io.err, TokenOverrideNotice());
  if (!IsLoggedIn()) {
    Write(inv.io.out, "Not currently logged in.\n");
    return RemoveUnusableLogin(inv);
  }
  auto lock = config::LoginLock::Acquire();
  if (!lock) return core::Fail(core::Wrap("deleting credentials", lock.error()));
  core::Result<config::Credentials> credentials = config::DefaultCredentialsStore().Load();
  auto deleted = config::DeleteCredentials();
  if (!deleted) return core::Fail(core::Wrap("deleting credentials", deleted.error()));
  if (!deleted->empty()) Write(inv.io.out, *deleted + "\n");
  if (credentials && !credentials->UserEmail.empty()) {
    Write(inv.io.out, "Logged out from " + credentials->UserEmail + "\n");
  } else {
    Write(inv.io.out, "Logged out successfully.\n");
  }
  return {};
}

core::Status runStatus(const Invocation& inv) {
  if (std::optional<std::string> token = config::TokenOverride()) {
    return RunStatusWithTokenOverride(inv, *token);
  }
  if (!IsLoggedIn()) {
    Write(inv.io.out, inv.options.json
                          ? AuthStatusJson({})
                          : "Not logged in.\n\nRun 'vexlarai auth login' to authenticate.\n");
    return {};
  }
  core::Result<config::Credentials> credentials = config::LoadCredentials();
  if (!credentials) return core::Fail(core::Wrap("loading credentials", credentials.error()));
  HideTokenInOutput(credentials->APIToken);

  std::string endpoint = EffectiveEndpoint(inv).endpoint;
  if (inv.options.json) return StoredStatusJson(inv, *credentials, endpoint);
  Write(inv.io.out,
        "Authentication Status\n"
        "---------------------\n"
        "Logged in as: " +
            credentials->UserEmail + "\nAccount:      " + credentials->AccountName +
            "\nAccount UUID: " + credentials->AccountUUID +
            "\nToken:        " + MaskToken(credentials->APIToken) + "\nStorage:      " +
            config::GetCredentialsStorageInfo() + "\nEndpoint:     " + endpoint + "\n");
  Flush(inv.io.out);

  client::Client service = client::NewClient(endpoint, credentials->APIToken);
  auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kStatusValidateTimeout);
  client::TokenCheck check = service.CheckToken(ctx);
  if (check.answer) {
    Write(inv.io.out, "Token status: Valid\n");
  } else if (check.failure == client::TokenFailure::kUnreachable) {
    // Logging in again would not help: the token was never judged.
    Write(inv.io.out, "Token status: Unknown: " + check.reason + "\n");
  } else {
    Write(inv.io.out,
          "Token status: Invalid or expired\n\n"
          "Your token may have expired. Run 'vexlarai auth login' to re-authenticate.\n");
  }
  return {};
}

}  // namespace dozurazi::cli
