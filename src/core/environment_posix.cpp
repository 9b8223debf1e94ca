#include <cstdlib>
#include <string_view>

#include "core/environment.h"

extern char** environ;

namespace dozurazi::core {

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

EnvMap ProcessEnvironment() {
  EnvMap env;
  for (const std::string& entry : CurrentEnvironment()) {
    std::string_view text(entry);
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace(text.substr(0, eq), text.substr(eq + 1));
  }
  return env;
}

std::optional<std::string> LookupEnv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace dozurazi::core
