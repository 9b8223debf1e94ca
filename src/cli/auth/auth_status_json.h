#pragma once

#include <optional>
#include <string>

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
  std::optional<bool> token_valid{};
};

// One JSON object on one line; fields that do not apply are left out.
std::string AuthStatusJson(const AuthStatusFields& fields);

}  // namespace dozurazi::cli
