#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::executor {

// What a scrubbed secret becomes; the key name before it stays, so the
// output still reads ("aws_secret_access_key = [redacted]").
inline constexpr std::string_view kRedacted = "[redacted]";

// `text` with secrets replaced by kRedacted before it is shown, sent to the
// service or written to a file:
// - every form of each of `own_secrets` (the user's own API token) that
//   secret_scrub/own_secret.h lists: any case, split, cut in half, base64,
//   hex or percent-encoded; values shorter than 8 bytes are ignored there;
// - the values of keys whose name says they hold a secret
//   (secret_scrub/key_names.h), as env, ini, YAML (block scalars too), JSON,
//   TOML, netrc and pgpass files write them; a placeholder a tool printed
//   in place of the secret ("REDACTED", "****", "$VAR") stays;
// - the credential after "Bearer " or "Basic " in an Authorization value;
// - the password of a URL's userinfo ("https://user:[redacted]@host");
// - tokens known by their shape (secret_scrub/token_shapes.h): the
//   prefixed tokens of code hosts, chat and cloud services, JWTs, age
//   secret keys, base64 of a private key or its body without PEM lines;
// - private-key blocks ("-----BEGIN … PRIVATE KEY-----" to its END line;
//   an unterminated block is redacted to the end of the text), and the
//   body lines before an END line whose BEGIN line is missing.
// Line ends outside a redacted value, CRLF among them, stay as they were.
// Two passes over the text, each linear in its length.
std::string ScrubSecrets(std::string_view text, const std::vector<std::string>& own_secrets);

// `text` with `own_secrets` whole (in any case, split, or encoded) replaced
// by kRedacted, and nothing else: for the program's own output, where an
// error body the service echoes must not show the token, but a masked
// token ("vx_live_Q9f3...B4wXy") and the service's words stay.
std::string ScrubOwnSecrets(std::string_view text, const std::vector<std::string>& own_secrets);

}  // namespace dozurazi::executor
