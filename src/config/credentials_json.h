#pragma once

// The JSON forms of the stored login: compact for the keyring entry, indented
// for the credentials file. Reading accepts keys in any letter case.

#include <optional>
#include <string>
#include <string_view>

#include "config/credentials.h"
#include "core/error.h"

namespace dozurazi::config {

// Keys in field order, every key always present. Fails on text that is not
// valid UTF-8 rather than storing a silently altered token.
core::Result<std::string> EncodeCredentialsCompact(const Credentials& credentials);
// Two spaces per level, one key per line, no line feed after the brace.
core::Result<std::string> EncodeCredentialsIndented(const Credentials& credentials);

// A JSON object; missing keys give empty text, unknown keys are ignored,
// null counts as empty, any other non-text value is an error.
core::Result<Credentials> DecodeCredentials(std::string_view json);

// A credentials file's text without the login's keys (any letter case), when
// it holds other keys too, indented like the file; nullopt when nothing else
// is in it or it is not a JSON object.
std::optional<std::string> CredentialsTextWithoutLogin(std::string_view json);

}  // namespace dozurazi::config
