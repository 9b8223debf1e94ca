#include "client/curl_api.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace dozurazi::client {
namespace {

struct Loaded {
  CurlApi api{};
  std::string error;
};

template <typename Fn>
bool Bind(void* lib, const char* name, Fn& slot, std::string& error) {
  void* symbol = dlsym(lib, name);
  if (symbol == nullptr) {
    error = std::string("libcurl lacks ") + name;
    return false;
  }
  slot = reinterpret_cast<Fn>(symbol);
  return true;
}

Loaded Load() {
  Loaded out;
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    out.error = std::string("loading libcurl.so.4: ") + (why ? why : "not found");
    return out;
  }
  // The library stays loaded until exit: handles made from it may live that long.
  CurlApi& a = out.api;
  std::string& e = out.error;
  bool ok = Bind(lib, "curl_global_init", a.global_init, e) &&
            Bind(lib, "curl_easy_init", a.easy_init, e) &&
            Bind(lib, "curl_easy_setopt", a.easy_setopt, e) &&
            Bind(lib, "curl_easy_getinfo", a.easy_getinfo, e) &&
            Bind(lib, "curl_easy_cleanup", a.easy_cleanup, e) &&
            Bind(lib, "curl_easy_strerror", a.easy_strerror, e) &&
            Bind(lib, "curl_multi_init", a.multi_init, e) &&
            Bind(lib, "curl_multi_add_handle", a.multi_add_handle, e) &&
            Bind(lib, "curl_multi_remove_handle", a.multi_remove_handle, e) &&
            Bind(lib, "curl_multi_perform", a.multi_perform, e) &&
            Bind(lib, "curl_multi_poll", a.multi_poll, e) &&
            Bind(lib, "curl_multi_wakeup", a.multi_wakeup, e) &&
            Bind(lib, "curl_multi_info_read", a.multi_info_read, e) &&
            Bind(lib, "curl_multi_cleanup", a.multi_cleanup, e) &&
            Bind(lib, "curl_slist_append", a.slist_append, e) &&
            Bind(lib, "curl_slist_free_all", a.slist_free_all, e) &&
            Bind(lib, "curl_url", a.url, e) && Bind(lib, "curl_url_set", a.url_set, e) &&
            Bind(lib, "curl_url_get", a.url_get, e) &&
            Bind(lib, "curl_url_cleanup", a.url_cleanup, e) && Bind(lib, "curl_free", a.free, e);
  if (!ok) return out;
  // Not thread-safe in libcurl, hence once, here, before any handle exists.
  if (CURLcode rc = a.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    out.error = "initialising libcurl failed";
  }
  return out;
}

}  // namespace

core::Result<const CurlApi*> LoadCurl() {
  static const Loaded loaded = Load();
  if (!loaded.error.empty()) return core::Fail(loaded.error);
  return &loaded.api;
}

}  // namespace dozurazi::client
