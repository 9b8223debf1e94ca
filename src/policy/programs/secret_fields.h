#pragma once

#include <string>
#include <string_view>

#include "policy/programs/common.h"

// Projections that print a field's bare value: kubectl's jsonpath, custom
// columns and templates, aws --query, gcloud --format and jq or yq filters.
// The output scrubbing finds a secret by the key name printed beside it
// (`password: x`), so a projection that picks a secret-named field alone
// (`{.data.password}`, `value(masterAuth.clientKey)`) would send the value
// back with nothing to recognise it by.
namespace dozurazi::policy {

// Whether `expression` names a field whose name says it holds a secret
// (password, token, secret, private or client key, ...), in any case and
// separator. Names that only point at one (`secretName`, `AccessKeyId`,
// `tokenExpiry`, `imagePullSecrets`) do not count. A wildcard over a map's
// values (`.*`) counts too: it prints them all without their keys.
bool ProjectsSecretField(std::string_view expression);

// The refusal for such a projection given to `tool`.
Refusal SecretFieldRefusal(std::string_view tool);

}  // namespace dozurazi::policy
