#include "cli/auth/auth_token_override.h"

#include <chrono>

#include "cli/auth/auth_mask.h"
#include "cli/auth/auth_status_json.h"
#include "cli/auth/hidden_token.h"
#include "cli/cmdline/output.h"
#include "client/client.h"
#include "config/settings.h"
#include "config/token_override.h"
#include "core/context.h"

namespace dozurazi::cli {
namespace {

constexpr auto kValidateTimeout = std::chrono::seconds(10);

}  // namespace

std::string TokenOverrideNotice() {
  if (!config::TokenOverride()) return "";
  return "Note: " + std::string(config::kTokenOverrideVariable) +
         " is set; it overrides the stored login while it is set.\n";
}

core::Status RunStatusWithTokenOverride(const Invocation& inv, const std::string& token) {
  HideTokenInOutput(token);
  std::string endpoint = config::GetEffectiveEndpoint(inv.options.endpoint);
  if (inv.options.json) {
    client::Client service = client::NewClient(endpoint, token);
    auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kValidateTimeout);
    client::TokenCheck check = service.CheckToken(ctx);
    const core::Result<client::AuthValidateResponse>& account = check.answer;
    AuthStatusFields fields{.logged_in = true,
                            .source = "environment",
                            .masked_token = MaskToken(token),
                            .endpoint = endpoint};
    SetTokenCheck(fields, check);
    if (account) {
      fields.user_email = account->UserEmail;
      fields.account_name = account->AccountName;
      fields.account_uuid = account->AccountUUID;
    }
    Write(inv.io.out, AuthStatusJson(fields));
    return {};
  }
  Write(inv.io.out,
        "Authentication Status\n"
        "---------------------\n"
        "Token:        " +
            MaskToken(token) + "\nSource:       the " +
            std::string(config::kTokenOverrideVariable) +
            " environment variable (not stored)\nEndpoint:     " + endpoint + "\n");
  std::fflush(inv.io.out);

  client::Client service = client::NewClient(endpoint, token);
  auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kValidateTimeout);
  client::TokenCheck check = service.CheckToken(ctx);
  const core::Result<client::AuthValidateResponse>& account = check.answer;
  if (check.failure == client::TokenFailure::kUnreachable) {
    Write(inv.io.out, "Token status: Unknown: " + check.reason + "\n");
    return {};
  }
  if (!account) {
    Write(inv.io.out,
          "Token status: Invalid or expired\n\n"
          "Set " +
              std::string(config::kTokenOverrideVariable) +
              " to a valid token, or unset it to use the stored login.\n");
    return {};
  }
  Write(inv.io.out, "Token status: Valid\nLogged in as: " + account->UserEmail +
                        "\nAccount:      " + account->AccountName + " (" + account->AccountUUID +
                        ")\n");
  return {};
}

}  // namespace dozurazi::cli
