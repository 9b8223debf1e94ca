#include "policy/paths/path_flavor.h"

#include <array>
#include <cstdlib>
#include <filesystem>

#include "core/paths.h"
#include "policy/paths/path_words.h"
#include "policy/reader/word_expansion.h"

namespace dozurazi::policy {
namespace {

// Relative to a home folder: folders whose every file is a secret, and files.
constexpr std::array<std::string_view, 12> kSecretFolders = {
    ".aws",           ".ssh",
    ".kube",          ".docker",
    ".config/gcloud", ".gnupg",
    ".azure",         ".password-store",
    ".config/gh",     ".config/helm/registry",
    ".oci",           ".config/dozurazi/secrets"};
constexpr std::array<std::string_view, 8> kSecretFiles = {".netrc",
                                                          ".git-credentials",
                                                          ".config/git/credentials",
                                                          ".config/dozurazi/credentials.json",
                                                          ".npmrc",
                                                          ".pypirc",
                                                          ".pgpass",
                                                          ".terraform.d/credentials.tfrc.json"};
constexpr std::array<std::string_view, 2> kSystemSecretFiles = {"/etc/shadow", "/etc/gshadow"};
constexpr std::array<EnvStore, 3> kEnvFiles = {{{"AWS_SHARED_CREDENTIALS_FILE", ""},
                                                {"AWS_CONFIG_FILE", ""},
                                                {"GOOGLE_APPLICATION_CREDENTIALS", ""}}};
constexpr std::array<EnvStore, 2> kEnvFolders = {{{"CLOUDSDK_CONFIG", ""}, {"DOCKER_CONFIG", ""}}};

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

bool IsSystemSecretFile(std::string_view path) {
  for (auto file : kSystemSecretFiles) {
    if (path == file) return true;
  }
  std::string_view base = path.substr(path.rfind('/') + 1);
  return path.starts_with("/etc/ssh/") && base.starts_with("ssh_host_") && base.ends_with("_key");
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME")) return home;
  auto home = core::HomeDir();
  return home ? *home : "";
}

}  // namespace dozurazi::policy
