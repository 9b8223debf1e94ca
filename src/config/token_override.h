#pragma once

// VEXLAR_API_TOKEN: a token for this run in place of the stored login, for
// CI jobs and containers that have no keyring. It is read on every lookup
// and never stored.

#include <optional>
#include <string>
#include <string_view>

#include "config/credentials.h"

namespace dozurazi::config {

inline constexpr std::string_view kTokenOverrideVariable = "VEXLAR_API_TOKEN";

// The variable's value without surrounding white space, when that is not empty.
std::optional<std::string> TokenOverride();

// The login that `token` stands for. The service names the user only when
// asked, so the e-mail and account name stay empty; the account identifier
// is the token's first part when the token has the service's format.
Credentials CredentialsForToken(std::string token);

// CredentialsForToken of the variable's value, when it is set and not empty.
std::optional<Credentials> TokenOverrideCredentials();

}  // namespace dozurazi::config
