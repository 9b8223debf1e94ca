// The Secret Service (GNOME Keyring, KWallet, ...) through libsecret. The
// library is opened with dlopen on first use: linking it would make every
// start of the program, even `--help`, pay for loading GLib.

#include <dlfcn.h>
#include <libsecret/secret.h>

#include <cstring>
#include <mutex>

#include "config/secret_store.h"
#include "config/session_bus.h"
#include "core/environment.h"

namespace dozurazi::config {
namespace {

constexpr const char* kLibraryName = "libsecret-1.so.0";

// The few entry points we call, resolved from the loaded library.
struct LibsecretAPI {
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) free_password = nullptr;
  decltype(&g_error_free) free_error = nullptr;
  std::string load_error;  // why the library is unusable; empty when loaded
};

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(dlsym(handle, name));
  return out != nullptr;
}

LibsecretAPI LoadAPI() {
  LibsecretAPI api;
  // Kept open for the life of the process: GLib cannot be unloaded safely.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    api.load_error = std::string("Secret Service library not available: ") + (why ? why : "");
    return api;
  }
  // dlsym on the handle also searches its dependencies, where GLib lives.
  if (!Resolve(handle, "secret_password_store_sync", api.store) ||
      !Resolve(handle, "secret_password_lookup_sync", api.lookup) ||
      !Resolve(handle, "secret_password_clear_sync", api.clear) ||
      !Resolve(handle, "secret_password_free", api.free_password) ||
      !Resolve(handle, "g_error_free", api.free_error)) {
    api.load_error = std::string("Secret Service library is incomplete: ") + kLibraryName;
  }
  return api;
}

const LibsecretAPI& API() {
  static const LibsecretAPI api = [] {
    if (SessionBusIsAbsent([](const std::string& name) { return core::LookupEnv(name); })) {
      LibsecretAPI none;
      none.load_error = "Secret Service not reachable: no session bus";
      return none;
    }
    return LoadAPI();
  }();
  return api;
}

// Entries are matched by their two attributes alone (not the schema name),
// so `secret-tool lookup service ... username ...` finds them and entries
// made by other tools with the same attributes are found too.
const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s;
    std::memset(&s, 0, sizeof s);
    s.name = "dozurazi.Credentials";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Takes ownership of a GError and turns it into an Error.
core::Error TakeError(const LibsecretAPI& api, GError* error, std::string_view fallback) {
  if (!error) return core::Error(std::string(fallback));
  core::Error out(error->message ? error->message : std::string(fallback));
  api.free_error(error);
  return out;
}

class LibsecretStore final : public SecretStore {
 public:
  core::Status Write(std::string_view service, std::string_view user,
                     std::string_view secret) override {
    const LibsecretAPI& api = API();
    if (!api.load_error.empty()) return core::Fail(api.load_error);
    std::string secret_text(secret);
    if (secret_text.find('\0') != std::string::npos) {
      return core::Fail("secret contains a NUL byte");
    }
    std::string service_text(service), user_text(user);
    std::string label = service_text + ":" + user_text;
    GError* error = nullptr;
    gboolean ok =
        api.store(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret_text.c_str(), nullptr,
                  &error, "service", service_text.c_str(), "username", user_text.c_str(), nullptr);
    if (!ok) return core::Fail(TakeError(api, error, "secret could not be stored"));
    return {};
  }

  core::Result<std::string> Read(std::string_view service, std::string_view user) override {
    const LibsecretAPI& api = API();
    if (!api.load_error.empty()) return core::Fail(api.load_error);
    std::string service_text(service), user_text(user);
    GError* error = nullptr;
    gchar* secret = api.lookup(Schema(), nullptr, &error, "service", service_text.c_str(),
                               "username", user_text.c_str(), nullptr);
    if (error) return core::Fail(TakeError(api, error, "secret could not be read"));
    if (!secret) return core::Fail("secret not found in keyring", core::ErrorKind::kNotFound);
    std::string out(secret);
    api.free_password(secret);
    return out;
  }

  core::Status Delete(std::string_view service, std::string_view user) override {
    const LibsecretAPI& api = API();
    if (!api.load_error.empty()) return core::Fail(api.load_error);
    std::string service_text(service), user_text(user);
    GError* error = nullptr;
    gboolean removed = api.clear(Schema(), nullptr, &error, "service", service_text.c_str(),
                                 "username", user_text.c_str(), nullptr);
    if (error) return core::Fail(TakeError(api, error, "secret could not be deleted"));
    if (!removed) return core::Fail("secret not found in keyring", core::ErrorKind::kNotFound);
    return {};
  }

  std::string Name() const override { return "Secret Service keyring"; }
};

}  // namespace

std::shared_ptr<SecretStore> NewSystemSecretStore() {
  return std::make_shared<LibsecretStore>();
}

std::shared_ptr<SecretStore> NewLoginSecretStore() {
  return NewBoundedSecretStore(NewSystemSecretStore(), kSecretStoreTimeLimit);
}

}  // namespace dozurazi::config
