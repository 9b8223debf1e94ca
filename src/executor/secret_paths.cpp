#include "executor/secret_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "core/unicode_text.h"
#include "executor/path_words.h"

namespace dozurazi::executor {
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
constexpr std::array<std::string_view, 3> kEnvFiles = {
    "AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE", "GOOGLE_APPLICATION_CREDENTIALS"};
constexpr std::array<std::string_view, 2> kEnvFolders = {"CLOUDSDK_CONFIG", "DOCKER_CONFIG"};

std::string Refusal(std::string_view word) {
  return "Command blocked: '" + std::string(word) +
         "' reads a credential store (cloud, cluster, SSH, registry or login secrets); its "
         "contents must not be sent back.";
}

// The path's components as one string with a leading and trailing slash, so
// "/.aws/" can be searched for as a whole component run.
std::string Framed(std::string_view path) {
  std::string framed(path);
  if (!framed.ends_with('/')) framed += '/';
  return framed;
}

// Inside a secret folder of any home, or one of the secret files.
bool IsSecretPath(std::string_view path) {
  std::string framed = Framed(path);
  for (auto folder : kSecretFolders) {
    std::string needle = "/" + std::string(folder) + "/";
    size_t at = framed.find(needle);
    // The folder itself may be listed; anything inside it is a secret.
    if (at != std::string::npos && at + needle.size() < framed.size()) return true;
  }
  for (auto file : kSecretFiles) {
    if (framed.find("/" + std::string(file) + "/") != std::string::npos) return true;
  }
  for (auto file : kSystemSecretFiles) {
    if (path == file) return true;
  }
  std::string_view base = path.substr(path.rfind('/') + 1);
  if (path.starts_with("/etc/ssh/") && base.starts_with("ssh_host_") && base.ends_with("_key")) {
    return true;
  }
  for (auto name : kEnvFiles) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value && *value && RealPath(LexicalPath(value, "")) == path) return true;
  }
  if (const char* kube = std::getenv("KUBECONFIG")) {
    std::string_view list = kube;
    while (!list.empty()) {
      size_t colon = list.find(':');
      std::string entry(list.substr(0, colon));
      if (!entry.empty() && RealPath(LexicalPath(entry, "")) == path) return true;
      list = colon == std::string_view::npos ? "" : list.substr(colon + 1);
    }
  }
  for (auto name : kEnvFolders) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value && *value) {
      std::string dir = RealPath(LexicalPath(value, ""));
      if (IsWithin(path, dir) && path != dir) return true;
    }
  }
  return false;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HoldsStoreDirectly(const std::string& dir) {
  std::string base = dir == "/" ? "" : dir;
  for (auto folder : kSecretFolders) {
    if (Exists(base + "/" + std::string(folder))) return true;
  }
  for (auto file : kSecretFiles) {
    if (Exists(base + "/" + std::string(file))) return true;
  }
  return false;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// A folder a recursive read may not enter: one that is or holds a store, the
// home folder or a folder above it, /proc, or a folder of home folders (a
// store one level down, as in /home or /).
bool HoldsStore(const std::string& dir, std::string_view home) {
  if (IsSecretPath(dir + "/x") || IsWithin("/proc", dir) || IsWithin(dir, "/proc")) return true;
  if (!home.empty()) {
    std::string real_home = RealPath(LexicalPath(home, ""));
    if (IsWithin(real_home, dir)) return true;
    for (auto folder : kSecretFolders) {
      if (IsWithin(real_home + "/" + std::string(folder), dir)) return true;
    }
    for (auto file : kSecretFiles) {
      if (IsWithin(real_home + "/" + std::string(file), dir)) return true;
    }
  }
  if (HoldsStoreDirectly(dir)) return true;
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
  if (!d) return false;
  int looked = 0;
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || ++looked > 500) continue;
    std::string child = (dir == "/" ? "" : dir) + "/" + name;
    if (IsDirectory(child) && HoldsStoreDirectly(child)) return true;
  }
  return false;
}

std::string Lower(std::string_view s) {
  return core::ToLowerASCII(s);
}

// grep's options that take the next word as their value.
bool GrepTakesValue(std::string_view word) {
  static const std::array<std::string_view, 14> kLong = {
      "--regexp",       "--file",        "--max-count", "--after-context", "--before-context",
      "--context",      "--directories", "--devices",   "--include",       "--exclude",
      "--exclude-from", "--exclude-dir", "--label",     "--binary-files"};
  if (word.starts_with("--")) {
    return word.find('=') == std::string_view::npos &&
           std::find(kLong.begin(), kLong.end(), word) != kLong.end();
  }
  // A short bundle takes the next word when its last letter takes a value.
  return word.size() >= 2 &&
         std::string_view("efmABCdD").find(word.back()) != std::string_view::npos &&
         word.substr(1).find_first_of("efmABCdD") == word.size() - 2;
}

// The folders a recursive grep would walk: its file operands, or the working
// folder when it has none.
std::optional<std::vector<std::string>> GrepRecursion(const std::vector<std::string>& w) {
  bool recursive = false;
  bool pattern_given = false;
  std::vector<std::string> operands;
  bool options_done = false;
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i];
    if (options_done || t == "-" || !t.starts_with("-")) {
      operands.push_back(w[i]);
      continue;
    }
    if (t == "--") {
      options_done = true;
      continue;
    }
    if (t.starts_with("--")) {
      std::string_view name = t.substr(2, t.find('=') - 2);
      std::string_view value =
          t.find('=') == std::string_view::npos ? "" : t.substr(t.find('=') + 1);
      if (name.size() >= 3 && (std::string_view("recursive").starts_with(name) ||
                               std::string_view("dereference-recursive").starts_with(name))) {
        recursive = true;
      }
      if (name.size() >= 3 && std::string_view("directories").starts_with(name)) {
        std::string v = value.empty() && i + 1 < w.size() ? w[i + 1] : std::string(value);
        if (v == "recurse") recursive = true;
      }
      if (name.size() >= 3 && (std::string_view("regexp").starts_with(name) ||
                               std::string_view("file").starts_with(name))) {
        pattern_given = true;
      }
    } else {
      std::string_view letters = t.substr(1);
      size_t value_at = letters.find_first_of("efmABCdD");
      std::string_view flags = letters.substr(0, value_at);
      if (flags.find_first_of("rR") != std::string_view::npos) recursive = true;
      if (value_at != std::string_view::npos) {
        char v = letters[value_at];
        if (v == 'e' || v == 'f') pattern_given = true;
        std::string value(letters.substr(value_at + 1));
        if (value.empty() && i + 1 < w.size()) value = w[i + 1];
        if (v == 'd' && value == "recurse") recursive = true;
      }
    }
    if (GrepTakesValue(t)) ++i;
  }
  if (!recursive) return std::nullopt;
  if (!pattern_given && !operands.empty()) operands.erase(operands.begin());
  if (operands.empty()) operands.emplace_back(".");
  return operands;
}

// The folders a command would read file by file (recursively or not), if it does.
std::vector<std::string> RecursiveReads(const std::vector<std::string>& w) {
  std::string program = w.empty() ? "" : Lower(w[0]);
  if (program == "grep") {
    auto dirs = GrepRecursion(w);
    return dirs ? *dirs : std::vector<std::string>{};
  }
  bool recursive = false;
  if (program == "git") {
    recursive = std::find(w.begin(), w.end(), "--no-index") != w.end();
  } else if (program == "kubectl") {
    // `-f DIR` reads every file in the folder even without -R.
    recursive = true;
  }
  if (!recursive) return {};
  std::vector<std::string> all;
  for (size_t i = 1; i < w.size(); ++i) {
    for (auto& c : PathCandidates(w[i])) all.push_back(std::move(c));
  }
  return all;
}

}  // namespace

std::optional<std::string> SecretPathRefusal(const std::vector<std::string>& words,
                                             std::string_view home) {
  for (size_t i = 1; i < words.size(); ++i) {
    for (const auto& candidate : PathCandidates(words[i])) {
      std::string lexical = LexicalPath(candidate, home);
      if (IsSecretPath(lexical) || IsSecretPath(RealPath(lexical))) return Refusal(words[i]);
    }
  }
  for (const auto& dir : RecursiveReads(words)) {
    std::string lexical = LexicalPath(dir, home);
    if (!IsDirectory(lexical)) continue;
    std::string real = RealPath(lexical);
    if (HoldsStore(lexical, home) || HoldsStore(real, home)) return Refusal(dir);
  }
  return std::nullopt;
}

}  // namespace dozurazi::executor
