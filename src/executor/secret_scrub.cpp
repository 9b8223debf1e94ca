#include "executor/secret_scrub.h"

#include "executor/secret_scrub/own_secret.h"
#include "executor/secret_scrub/shape_scrubber.h"

namespace dozurazi::executor {

std::string ScrubSecrets(std::string_view text, const std::vector<std::string>& own_secrets) {
  // The user's own token first: its encodings are found only while they
  // are whole, before a shape rule takes part of one.
  std::optional<std::string> own = RedactOwnSecrets(text, own_secrets);
  return ScrubSecretShapes(own ? std::string_view(*own) : text);
}

std::string ScrubOwnSecrets(std::string_view text, const std::vector<std::string>& own_secrets) {
  std::optional<std::string> own = RedactOwnSecrets(text, own_secrets, false);
  return own ? std::move(*own) : std::string(text);
}

}  // namespace dozurazi::executor
