#pragma once

#include <string_view>

namespace dozurazi::executor {

// What the value after a key holds, judged by the key's name alone.
enum class SecretKeyKind {
  kNone,
  kToken,          // a token, key or secret: values shorter than 8 bytes are words
  kPassword,       // a password: any value but a placeholder
  kAuthorization,  // an Authorization header: "Bearer", "Basic" or a bare credential
};

// The kind of `name`, a key as written in env, ini, YAML, JSON, TOML or a
// header: secret when it holds token, secret, password, passwd, pwd,
// passphrase, api key, access key, private key, client key, account key,
// credential or auth in any case and with any separators ("DB_PASSWORD",
// "x-api-key", "clientSecret"). Names that only point at a secret
// ("secretName", "token_file", "AccessKeyId", "auth-provider") and words
// that merely contain one ("Author", "tokenizer", "PWD") are not.
// `in_query` marks a URL query parameter, where a signature is a secret too.
SecretKeyKind KindOfSecretKey(std::string_view name, bool in_query);

}  // namespace dozurazi::executor
