#include "executor/sandbox/credential_stores.h"

#include <array>
#include <string_view>

namespace dozurazi::executor {
namespace {

std::string Under(const std::string& home, std::string_view relative) {
  return home + "/" + std::string(relative);
}

// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
std::string ConfigHome(const std::string& home, const core::EnvMap& env) {
  if (auto it = env.find("XDG_CONFIG_HOME"); it != env.end() && it->second.starts_with('/')) {
    return it->second;
  }
  return Under(home, ".config");
}

// The absolute value of `name`, split at ':' when `list` (KUBECONFIG).
void AddFromVariable(std::vector<std::string>& paths, const core::EnvMap& env,
                     std::string_view name, bool list = false) {
  auto it = env.find(name);
  if (it == env.end()) return;
  std::string_view value = it->second;
  while (!value.empty()) {
    size_t end = list ? value.find(core::kPathListSeparator) : std::string_view::npos;
    std::string_view one = value.substr(0, end);
    if (one.starts_with('/')) paths.emplace_back(one);
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
}

constexpr std::array<std::string_view, 26> kPersonalInHome = {
    ".ssh",
    ".gnupg",
    ".password-store",
    ".git-credentials",
    ".netrc",
    ".docker",
    ".vault-token",
    ".npmrc",
    ".pypirc",
    ".pgpass",
    ".my.cnf",
    ".boto",
    ".s3cfg",
    ".oci",
    ".cargo/credentials",
    ".cargo/credentials.toml",
    ".local/share/keyrings",
    ".mozilla",
    ".bluemix",
    ".aliyun",
    ".kaggle",
    ".config/git/credentials",
    ".config/gh",
    ".config/hub",
    ".config/doctl",
    ".config/op",
};

constexpr std::array<std::string_view, 16> kSystem = {
    "/etc/kubernetes",
    "/etc/rancher",
    "/var/lib/rancher/k3s/server",
    "/var/lib/rancher/rke2/server",
    "/var/lib/kubelet/pki",
    "/run/secrets",
    "/var/run/secrets",
    "/etc/ssl/private",
    "/etc/pki/tls/private",
    "/etc/shadow",
    "/etc/shadow-",
    "/etc/gshadow",
    "/etc/gshadow-",
    "/etc/sudoers",
    "/etc/sudoers.d",
    "/root/.ssh",
};

}  // namespace

std::vector<Store> AllStores() {
  return {Store::kKube, Store::kAws,      Store::kGcloud,      Store::kAzure, Store::kTerraform,
          Store::kHelm, Store::kPersonal, Store::kThisProgram, Store::kSystem};
}

std::vector<std::string> StorePaths(Store store, const std::string& home, const core::EnvMap& env) {
  std::vector<std::string> paths;
  const std::string config = ConfigHome(home, env);
  switch (store) {
    case Store::kKube:
      paths.push_back(Under(home, ".kube"));
      AddFromVariable(paths, env, "KUBECONFIG", true);
      break;
    case Store::kAws:
      paths.push_back(Under(home, ".aws"));
      for (auto name :
           {"AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE", "AWS_WEB_IDENTITY_TOKEN_FILE"}) {
        AddFromVariable(paths, env, name);
      }
      break;
    case Store::kGcloud:
      paths.push_back(config + "/gcloud");
      AddFromVariable(paths, env, "CLOUDSDK_CONFIG");
      AddFromVariable(paths, env, "GOOGLE_APPLICATION_CREDENTIALS");
      break;
    case Store::kAzure:
      paths.push_back(Under(home, ".azure"));
      AddFromVariable(paths, env, "AZURE_CONFIG_DIR");
      break;
    case Store::kTerraform:
      paths.push_back(Under(home, ".terraform.d/credentials.tfrc.json"));
      paths.push_back(Under(home, ".terraformrc"));
      AddFromVariable(paths, env, "TF_CLI_CONFIG_FILE");
      break;
    case Store::kHelm:
      paths.push_back(config + "/helm");
      AddFromVariable(paths, env, "HELM_CONFIG_HOME");
      AddFromVariable(paths, env, "HELM_REGISTRY_CONFIG");
      AddFromVariable(paths, env, "HELM_REPOSITORY_CONFIG");
      break;
    case Store::kPersonal:
      for (auto relative : kPersonalInHome) paths.push_back(Under(home, relative));
      for (auto name : {"GNUPGHOME", "PASSWORD_STORE_DIR", "NETRC", "DOCKER_CONFIG"}) {
        AddFromVariable(paths, env, name);
      }
      break;
    case Store::kThisProgram:
      paths.push_back(config + "/dozurazi");
      paths.push_back(Under(home, ".config/dozurazi"));
      break;
    case Store::kSystem:
      for (auto path : kSystem) paths.emplace_back(path);
      break;
  }
  return paths;
}

bool RouteReadsStore(Route route, Store store) {
  switch (route) {
    case Route::kKubectl:
      return store == Store::kKube || store == Store::kAws || store == Store::kGcloud ||
             store == Store::kAzure;
    case Route::kHelm:
      return store == Store::kKube || store == Store::kAws || store == Store::kGcloud ||
             store == Store::kAzure || store == Store::kHelm;
    case Route::kAws:
      return store == Store::kAws;
    case Route::kGcloud:
      return store == Store::kGcloud;
    case Route::kTerraform:
      return store == Store::kTerraform || store == Store::kAws || store == Store::kGcloud ||
             store == Store::kAzure || store == Store::kKube;
    case Route::kGit:
    case Route::kBash:
      return false;
  }
  return false;
}

}  // namespace dozurazi::executor
