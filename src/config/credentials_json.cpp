#include "config/credentials_json.h"

#include <nlohmann/json.hpp>

namespace dozurazi::config {
namespace {

struct Field {
  const char* key;
  std::string Credentials::*member;
};

constexpr Field kFields[] = {
    {"api_token", &Credentials::APIToken},
    {"user_email", &Credentials::UserEmail},
    {"account_uuid", &Credentials::AccountUUID},
    {"account_name", &Credentials::AccountName},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

core::Result<std::string> Encode(const Credentials& credentials, int indent) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const Field& field : kFields) object[field.key] = credentials.*field.member;
  try {
    return object.dump(indent);
  } catch (const nlohmann::json::exception& e) {
    return core::Fail(e.what());
  }
}

}  // namespace

core::Result<std::string> EncodeCredentialsCompact(const Credentials& credentials) {
  return Encode(credentials, -1);
}

core::Result<std::string> EncodeCredentialsIndented(const Credentials& credentials) {
  return Encode(credentials, 2);
}

core::Result<Credentials> DecodeCredentials(std::string_view json) {
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return core::Fail("invalid JSON");
  if (!parsed.is_object()) return core::Fail("expected a JSON object");
  Credentials credentials;
  for (const auto& [key, value] : parsed.items()) {
    for (const Field& field : kFields) {
      if (!EqualsIgnoringCase(key, field.key)) continue;
      if (value.is_null()) {
        credentials.*field.member = "";
      } else if (value.is_string()) {
        credentials.*field.member = value.get<std::string>();
      } else {
        return core::Fail("key \"" + key + "\": expected text, got " + value.type_name());
      }
    }
  }
  return credentials;
}

std::optional<std::string> CredentialsTextWithoutLogin(std::string_view json) {
  nlohmann::ordered_json parsed =
      nlohmann::ordered_json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  nlohmann::ordered_json rest = nlohmann::ordered_json::object();
  for (const auto& [key, value] : parsed.items()) {
    bool login_key = false;
    for (const Field& field : kFields) login_key = login_key || EqualsIgnoringCase(key, field.key);
    if (!login_key) rest[key] = value;
  }
  if (rest.empty()) return std::nullopt;
  try {
    return rest.dump(2);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace dozurazi::config
