#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "config/session_bus.h"

namespace dozurazi::config {
namespace {

bool Missing(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool Set(const core::EnvLookup& env, const char* name) {
  auto value = env(name);
  return value && !value->empty();
}

}  // namespace

bool SessionBusIsAbsent(const core::EnvLookup& env) {
  if (auto address = env("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) {
    constexpr std::string_view kPath = "unix:path=";
    if (!address->starts_with(kPath)) return false;
    std::string path = address->substr(kPath.size());
    // Several addresses, more keys, or escapes: the library reads those.
    if (path.empty() || path.find_first_of(",;%") != std::string::npos) return false;
    return Missing(path);
  }
  // Unset: the library looks for the runtime folder's bus, then may start a
  // bus for an X display.
  if (Set(env, "DISPLAY")) return false;
  auto runtime = env("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty()) return true;
  return Missing(*runtime + "/bus");
}

}  // namespace dozurazi::config
