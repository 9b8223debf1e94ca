#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::executor {

// What a scrubbed secret becomes; the key name before it stays, so the
// output still reads ("aws_secret_access_key = [redacted]").
inline constexpr std::string_view kRedacted = "[redacted]";

// `text` with well-known secret shapes replaced by kRedacted before it is
// shown or sent to the service:
// - private-key blocks ("-----BEGIN … PRIVATE KEY-----" to its END line;
//   an unterminated block is redacted to the end of the text);
// - the values of secret keys, as ini files, environment dumps, YAML and
//   JSON write them: aws_secret_access_key, aws_session_token,
//   SecretAccessKey, SessionToken, kubeconfig token, client-key-data,
//   id-token, refresh-token, access-token, client-secret, password, passwd,
//   and docker's auth and identitytoken (key names match whole, without
//   regard to case, with "-" and "_" alike);
// - the credential after "Bearer " or "Basic " in an Authorization value;
// - every occurrence of each of `own_secrets` (the user's own API token);
//   values shorter than 8 bytes are ignored there.
// One pass per kind over the text: linear in its length.
std::string ScrubSecrets(std::string_view text, const std::vector<std::string>& own_secrets);

}  // namespace dozurazi::executor
