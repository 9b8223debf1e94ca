#pragma once

#include <optional>
#include <string>

#include "client/client.h"

namespace dozurazi::cli {

// What `auth status` shows, as `auth status --json` writes it: the token
// only masked, never whole.
struct AuthStatusFields {
  bool logged_in = false;
  std::string source{};  // "stored" or "environment"
  std::string user_email{};
  std::string account_name{};
  std::string account_uuid{};
  std::string masked_token{};
  std::string storage{};  // where a stored login is kept
  std::string endpoint{};
  // Absent when the token could not be checked (the service was not reached).
  std::optional<bool> token_valid{};
  // Why the token is not valid, or why it could not be checked.
  std::string reason{};
};

// `token_valid` and `reason` from a token check: a rejected token is not
// valid; a service that could not be reached leaves validity unknown.
void SetTokenCheck(AuthStatusFields& fields, const client::TokenCheck& check);

// One JSON object on one line; fields that do not apply are left out.
std::string AuthStatusJson(const AuthStatusFields& fields);

}  // namespace dozurazi::cli
