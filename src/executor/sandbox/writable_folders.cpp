#include "executor/sandbox/writable_folders.h"

namespace dozurazi::executor {
namespace {

std::string FromVariableOr(const core::EnvMap& env, const char* name, std::string fallback) {
  if (auto it = env.find(name); it != env.end() && it->second.starts_with('/')) return it->second;
  return fallback;
}

std::string ConfigHome(const std::string& home, const core::EnvMap& env) {
  return FromVariableOr(env, "XDG_CONFIG_HOME", home + "/.config");
}

std::string CacheHome(const std::string& home, const core::EnvMap& env) {
  return FromVariableOr(env, "XDG_CACHE_HOME", home + "/.cache");
}

void AddAwsCaches(std::vector<std::string>& out, const std::string& home) {
  out.push_back(home + "/.aws/cli/cache");
  out.push_back(home + "/.aws/sso/cache");
}

void AddGcloud(std::vector<std::string>& out, const std::string& home, const core::EnvMap& env) {
  out.push_back(FromVariableOr(env, "CLOUDSDK_CONFIG", ConfigHome(home, env) + "/gcloud"));
}

void AddKubeCaches(std::vector<std::string>& out, const std::string& home,
                   const core::EnvMap& env) {
  out.push_back(FromVariableOr(env, "KUBECACHEDIR", home + "/.kube/cache"));
}

}  // namespace

std::vector<std::string> WritableFolders(Route route, const std::string& home,
                                         const core::EnvMap& env) {
  std::vector<std::string> out;
  switch (route) {
    case Route::kHelm:
      out.push_back(FromVariableOr(env, "HELM_CACHE_HOME", CacheHome(home, env) + "/helm"));
      [[fallthrough]];
    case Route::kKubectl:
      AddKubeCaches(out, home, env);
      // The exec plugins of a kubeconfig: aws eks get-token, the gcloud
      // plugin, kubelogin.
      AddAwsCaches(out, home);
      AddGcloud(out, home, env);
      out.push_back(home + "/.azure");
      break;
    case Route::kAws:
      AddAwsCaches(out, home);
      break;
    case Route::kGcloud:
      AddGcloud(out, home, env);
      break;
    case Route::kTerraform:
      out.push_back(home + "/.terraform.d");
      if (auto it = env.find("TF_PLUGIN_CACHE_DIR"); it != env.end() && it->second.starts_with('/'))
        out.push_back(it->second);
      AddKubeCaches(out, home, env);
      AddAwsCaches(out, home);
      AddGcloud(out, home, env);
      out.push_back(home + "/.azure");
      break;
    case Route::kGit:
    case Route::kBash:
      break;
  }
  return out;
}

}  // namespace dozurazi::executor
