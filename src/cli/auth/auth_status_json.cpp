#include "cli/auth/auth_status_json.h"

#include <nlohmann/json.hpp>

namespace dozurazi::cli {

std::string AuthStatusJson(const AuthStatusFields& fields) {
  using nlohmann::ordered_json;
  ordered_json object = {{"logged_in", fields.logged_in}};
  for (auto [key, value] :
       {std::pair{"source", &fields.source}, std::pair{"user_email", &fields.user_email},
        std::pair{"account_name", &fields.account_name},
        std::pair{"account_uuid", &fields.account_uuid}, std::pair{"token", &fields.masked_token},
        std::pair{"storage", &fields.storage}, std::pair{"endpoint", &fields.endpoint}}) {
    if (!value->empty()) object[key] = *value;
  }
  if (fields.token_valid) object["token_valid"] = *fields.token_valid;
  return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace dozurazi::cli
