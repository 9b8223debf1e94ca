#include "policy/paths/path_flavor.h"

#include <array>
#include <cstdlib>
#include <filesystem>

#include "core/paths.h"
#include "policy/paths/path_words.h"
#include "policy/reader/word_expansion.h"

namespace dozurazi::policy {
namespace {

// Where tools keep credentials (docs/security.md has the survey and its
// sources). Relative to a home folder: folders whose every file is a
// secret, and files.
constexpr auto kSecretFolders = std::to_array<std::string_view>({
    ".aws",
    ".ssh",
    ".kube",
    ".docker",
    ".config/gcloud",
    ".gnupg",
    ".azure",
    ".password-store",
    ".config/gh",
    ".config/helm/registry",
    ".oci",
    ".config/dozurazi/secrets",
    ".minikube",
    ".talos",
    ".config/op",
    ".config/doctl",
    ".config/hcloud",
    ".config/glab-cli",
    ".fly",
    ".cf",
    ".bluemix",
    ".aliyun",
    ".mc",
    ".config/sops",
    ".pulumi",
    ".config/github-copilot",
    ".config/rclone",
    ".config/openstack",
    ".local/share/keyrings",
    ".pki",
    ".tsh",
    ".step/secrets",
    ".cloudflared",
    ".ngrok2",
    ".config/ngrok",
    ".netlify",
    ".config/netlify",
    ".config/vercel",
    ".local/share/com.vercel.cli",
    ".supabase",
    ".railway",
    ".wrangler",
    ".config/.wrangler",
    ".mozilla/firefox",
    ".config/google-chrome",
    ".config/chromium",
    ".local/share/atuin",
});
constexpr auto kSecretFiles = std::to_array<std::string_view>({
    ".netrc",
    ".authinfo",
    ".authinfo.gpg",
    ".git-credentials",
    ".config/git/credentials",
    ".config/dozurazi/credentials.json",
    ".npmrc",
    ".yarnrc.yml",
    ".pypirc",
    ".pgpass",
    ".my.cnf",
    ".mylogin.cnf",
    ".terraform.d/credentials.tfrc.json",
    ".terraformrc",
    ".vault-token",
    ".config/containers/auth.json",
    ".config/helm/repositories.yaml",
    ".config/hub",
    ".s3cfg",
    ".boto",
    ".databrickscfg",
    ".gem/credentials",
    ".cargo/credentials",
    ".cargo/credentials.toml",
    ".m2/settings.xml",
    ".m2/settings-security.xml",
    ".gradle/gradle.properties",
    ".composer/auth.json",
    ".config/composer/auth.json",
    ".Xauthority",
    ".claude/.credentials.json",
    ".codex/auth.json",
    ".circleci/cli.yml",
    ".sentryclirc",
    ".snowflake/connections.toml",
    ".dbt/profiles.yml",
    ".config/scw/config.yaml",
    ".config/linode-cli",
    ".config/exoscale/exoscale.toml",
    ".nuget/NuGet/NuGet.Config",
    ".ivy2/.credentials",
    ".config/pip/pip.conf",
    ".pip/pip.conf",
    ".bundle/config",
    ".config/atuin/key",
    // Shell and client histories: what was typed, passwords and exported
    // tokens included.
    ".bash_history",
    ".zsh_history",
    ".histfile",
    ".sh_history",
    ".local/share/fish/fish_history",
    ".python_history",
    ".psql_history",
    ".mysql_history",
    ".rediscli_history",
    ".sqlite_history",
    ".node_repl_history",
    ".irb_history",
});
// The machine's and the cluster's own: folders whose every file is a
// secret (in-cluster service-account tokens, cluster PKI and admin
// configurations, k3s and rke2 servers, etcd's data, TLS private keys,
// container registry logins, VPN and Wi-Fi keys), and files.
constexpr auto kSystemSecretFolders = std::to_array<std::string_view>({
    "/var/run/secrets",
    "/run/secrets",
    "/etc/kubernetes/pki",
    "/var/lib/kubelet/pki",
    "/etc/rancher/k3s",
    "/etc/rancher/rke2",
    "/etc/rancher/node",
    "/var/lib/rancher/k3s/server",
    "/var/lib/rancher/k3s/agent",
    "/var/lib/rancher/rke2/server",
    "/var/lib/rancher/rke2/agent",
    "/var/lib/etcd",
    "/etc/ssl/private",
    "/etc/pki/tls/private",
    "/etc/letsencrypt/live",
    "/etc/letsencrypt/archive",
    "/etc/letsencrypt/keys",
    "/etc/ipsec.d/private",
    "/etc/vault.d",
    "/run/containers",
    "/etc/wireguard",
    "/etc/NetworkManager/system-connections",
    "/var/lib/tailscale",
    "/var/lib/cloud",
    "/var/lib/waagent",
    "/var/lib/kubelet/pods",
    "/var/lib/docker/containers",
    "/var/lib/docker/swarm",
    "/var/lib/jenkins/secrets",
    "/etc/openvpn",
    "/etc/salt/pki",
    "/etc/puppetlabs/puppet/ssl",
    "/etc/consul.d",
    "/etc/nomad.d",
    "/var/lib/ceph",
    "/var/lib/samba/private",
});
constexpr auto kSystemSecretFiles = std::to_array<std::string_view>({
    "/etc/shadow",
    "/etc/gshadow",
    "/etc/shadow-",
    "/etc/gshadow-",
    "/etc/security/opasswd",
    "/etc/kubernetes/admin.conf",
    "/etc/kubernetes/super-admin.conf",
    "/etc/kubernetes/controller-manager.conf",
    "/etc/kubernetes/scheduler.conf",
    "/etc/kubernetes/kubelet.conf",
    "/etc/kubernetes/bootstrap-kubelet.conf",
    "/var/lib/kubelet/kubeconfig",
    "/etc/krb5.keytab",
    "/etc/ipsec.secrets",
    "/etc/ppp/chap-secrets",
    "/etc/ppp/pap-secrets",
    "/etc/postfix/sasl_passwd",
    "/etc/mysql/debian.cnf",
    "/etc/containerd/config.toml",
    "/etc/gitlab-runner/config.toml",
    "/etc/datadog-agent/datadog.yaml",
    "/run/cloud-init/instance-data-sensitive.json",
    "/etc/ceph/ceph.client.admin.keyring",
    "/etc/sssd/sssd.conf",
    "/etc/ldap.secret",
    "/etc/libnss-ldap.secret",
    "/etc/pam_ldap.secret",
    "/etc/samba/smbpasswd",
    "/etc/exim4/passwd.client",
    "/etc/msmtprc",
    "/etc/ssmtp/ssmtp.conf",
});
// Variables that name a store file, with the path below their value.
constexpr auto kEnvFiles = std::to_array<EnvStore>({
    {"AWS_SHARED_CREDENTIALS_FILE", ""},
    {"AWS_CONFIG_FILE", ""},
    {"GOOGLE_APPLICATION_CREDENTIALS", ""},
    {"TF_CLI_CONFIG_FILE", ""},
    {"PGPASSFILE", ""},
    {"REGISTRY_AUTH_FILE", ""},
    {"BOTO_CONFIG", ""},
    {"NPM_CONFIG_USERCONFIG", ""},
    {"HELM_REGISTRY_CONFIG", ""},
    {"HELM_REPOSITORY_CONFIG", ""},
    {"TALOSCONFIG", ""},
    {"HISTFILE", ""},
    {"XDG_RUNTIME_DIR", "containers/auth.json"},
    {"XDG_CONFIG_HOME", "containers/auth.json"},
    {"XDG_CONFIG_HOME", "git/credentials"},
    {"XDG_CONFIG_HOME", "helm/repositories.yaml"},
    {"XDG_CONFIG_HOME", "dozurazi/credentials.json"},
});
// Variables that name a folder whose every file is a secret.
constexpr auto kEnvFolders = std::to_array<EnvStore>({
    {"CLOUDSDK_CONFIG", ""},
    {"DOCKER_CONFIG", ""},
    {"DOCKER_CERT_PATH", ""},
    {"AZURE_CONFIG_DIR", ""},
    {"GNUPGHOME", ""},
    {"PASSWORD_STORE_DIR", ""},
    {"GH_CONFIG_DIR", ""},
    {"MINIKUBE_HOME", ""},
    {"XDG_CONFIG_HOME", "gcloud"},
    {"XDG_CONFIG_HOME", "gh"},
    {"XDG_CONFIG_HOME", "helm/registry"},
    {"XDG_CONFIG_HOME", "dozurazi/secrets"},
});

}  // namespace

bool IsListSeparator(std::string_view word, size_t k) {
  return word[k] == ',' || word[k] == ':';
}

std::string LexicalPath(std::string_view candidate, std::string_view home) {
  namespace fs = std::filesystem;
  std::string text(candidate);
  if (text == "~" || text.starts_with("~/")) text.replace(0, 1, home);
  fs::path p(text);
  if (p.is_relative()) {
    std::error_code ec;
    p = fs::current_path(ec) / p;
  }
  std::string folded = p.lexically_normal().string();
  while (folded.size() > 1 && folded.back() == '/') folded.pop_back();
  return folded;
}

std::vector<std::string> LexicalPaths(std::string_view candidate, std::string_view home) {
  return {LexicalPath(candidate, home)};
}

bool NamesSpecialByText(std::string_view) {
  return false;
}

bool NamesNullDevice(std::string_view) {
  return false;
}

std::optional<std::string> StreamBase(std::string_view) {
  return std::nullopt;
}

bool InSpecialTree(std::string_view path) {
  if (IsWithin(path, "/proc")) return true;
  return IsWithin(path, "/dev") && path != "/dev" && path != "/dev/null";
}

bool RefusesUncheckedPaths() {
  return false;
}

std::string_view SpecialFileRule() {
  return "names a device, FIFO, socket or a file under /proc or /dev; only regular files and "
         "/dev/null may be read.";
}

std::string PathKey(std::string_view path) {
  return std::string(path);
}

bool IsRootPath(std::string_view key) {
  return key == "/";
}

HomeStores SecretHomeStores() {
  return {kSecretFolders, kSecretFiles};
}

std::span<const EnvStore> SecretEnvFiles() {
  return kEnvFiles;
}

std::span<const EnvStore> SecretEnvFolders() {
  return kEnvFolders;
}

std::span<const std::string_view> SystemSecretFolders() {
  return kSystemSecretFolders;
}

std::span<const std::string_view> SystemSecretFiles() {
  return kSystemSecretFiles;
}

bool IsSystemSecretFile(std::string_view path) {
  for (auto file : kSystemSecretFiles) {
    if (path == file) return true;
  }
  for (auto folder : kSystemSecretFolders) {
    if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/') {
      return true;
    }
  }
  // Each user's registry logins of podman, buildah and skopeo.
  if (path.starts_with("/run/user/") && path.ends_with("/containers/auth.json")) return true;
  std::string_view base = path.substr(path.rfind('/') + 1);
  return path.starts_with("/etc/ssh/") && base.starts_with("ssh_host_") && base.ends_with("_key");
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME")) return home;
  auto home = core::HomeDir();
  return home ? *home : "";
}

}  // namespace dozurazi::policy
