#include "policy/programs/secret_fields.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace dozurazi::policy {
namespace {

// Written without separators, in lower case: the forms of a field name after
// Normalized.
constexpr auto kSecretWords = std::to_array<std::string_view>(
    {"password", "passwd", "passphrase", "secret", "token", "privatekey", "clientkey", "apikey",
     "accesskey", "credential", "masterauth"});

// Endings of names that point at a secret or describe it without holding it.
constexpr auto kPointerEndings = std::to_array<std::string_view>(
    {"id",         "ids",     "name",      "names",     "arn",      "arns",         "ref",
     "refs",       "file",    "path",      "type",      "types",    "ttl",          "expiry",
     "expiration", "expires", "expiresat", "expiresin", "lastused", "lastuseddate", "status",
     "count",      "enabled", "policy",    "version",   "versions", "length",       "metadata",
     "list",       "date",    "time",      "timestamp", "url",      "uri",          "endpoint",
     "secrets",    "kind",    "format",    "algorithm", "size",     "rotation",     "rules"});

std::string Normalized(std::string_view word) {
  std::string out;
  for (char c : word) {
    if (c == '_' || c == '-') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool IsSecretName(std::string_view word) {
  std::string name = Normalized(word);
  bool secret = std::any_of(kSecretWords.begin(), kSecretWords.end(),
                            [&](std::string_view s) { return name.find(s) != std::string::npos; });
  if (!secret) return false;
  return std::none_of(kPointerEndings.begin(), kPointerEndings.end(),
                      [&](std::string_view e) { return name.ends_with(e); });
}

bool IsNamePart(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

}  // namespace

bool ProjectsSecretField(std::string_view expression) {
  // `.*` prints every value of a map without its key (`{.data.*}`,
  // `Environment.Variables.*`).
  if (expression.find(".*") != std::string_view::npos) return true;
  size_t at = 0;
  while (at < expression.size()) {
    if (!IsNamePart(expression[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < expression.size() && IsNamePart(expression[end])) ++end;
    // A name followed by '.' only leads to the field after it, which is
    // judged in its turn (`secret.secretName` prints a name).
    bool leads_on = end < expression.size() && expression[end] == '.';
    if (!leads_on && IsSecretName(expression.substr(at, end - at))) return true;
    at = end;
  }
  return false;
}

Refusal SecretFieldRefusal(std::string_view tool) {
  return Blocked("'" + std::string(tool) +
                 "' may not print a password, token, key or other secret-named field, or all "
                 "of a map's values (.*), without their names: the output scrubbing knows a "
                 "secret by its name; print the whole object instead.");
}

}  // namespace dozurazi::policy
