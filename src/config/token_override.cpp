#include "config/token_override.h"

#include "config/token_format.h"
#include "core/environment.h"
#include "core/unicode_text.h"

namespace dozurazi::config {

std::optional<std::string> TokenOverride() {
  std::optional<std::string> value = core::LookupEnv(kTokenOverrideVariable);
  if (!value) return std::nullopt;
  std::string token(core::TrimSpace(*value));
  if (token.empty()) return std::nullopt;
  return token;
}

Credentials CredentialsForToken(std::string token) {
  Credentials credentials{.APIToken = std::move(token)};
  std::string_view text = credentials.APIToken;
  if (text.starts_with(kTokenPrefix)) {
    text.remove_prefix(kTokenPrefix.size());
    size_t separator = text.find('_');
    if (separator != std::string_view::npos && separator > 0) {
      credentials.AccountUUID = std::string(text.substr(0, separator));
    }
  }
  return credentials;
}

std::optional<Credentials> TokenOverrideCredentials() {
  std::optional<std::string> token = TokenOverride();
  if (!token) return std::nullopt;
  return CredentialsForToken(std::move(*token));
}

}  // namespace dozurazi::config
