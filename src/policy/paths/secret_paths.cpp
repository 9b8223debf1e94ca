#include "policy/paths/secret_paths.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/environment.h"
#include "core/files/file_probe.h"
#include "core/unicode_text.h"
#include "policy/paths/path_flavor.h"
#include "policy/paths/path_words.h"
#include "policy/reader/word_expansion.h"

namespace dozurazi::policy {
namespace {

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

// The value of a variable that names a store, with the path below it.
std::optional<std::string> EnvStorePath(const EnvStore& store) {
  auto value = core::LookupEnv(store.variable);
  if (!value || value->empty()) return std::nullopt;
  if (store.below.empty()) return value;
  return *value + "/" + std::string(store.below);
}

// The stores that variables name, resolved once for a command: the files
// (AWS_SHARED_CREDENTIALS_FILE, each KUBECONFIG entry, ...) as compared, and
// the folders (CLOUDSDK_CONFIG, ...).
class NamedStores {
 public:
  const std::vector<std::string>& FileKeys() {
    Resolve();
    return file_keys_;
  }
  const std::vector<std::string>& Folders() {
    Resolve();
    return folders_;
  }

 private:
  void Resolve() {
    if (resolved_) return;
    resolved_ = true;
    for (const auto& store : SecretEnvFiles()) {
      if (auto value = EnvStorePath(store)) {
        file_keys_.push_back(PathKey(RealPath(LexicalPath(*value, ""))));
      }
    }
    if (auto kube = core::LookupEnv("KUBECONFIG")) {
      std::string_view list = *kube;
      while (!list.empty()) {
        size_t colon = list.find(core::kPathListSeparator);
        std::string entry(list.substr(0, colon));
        if (!entry.empty()) AddKubeconfig(entry);
        list = colon == std::string_view::npos ? "" : list.substr(colon + 1);
      }
    }
    for (const auto& store : SecretEnvFolders()) {
      if (auto value = EnvStorePath(store)) folders_.push_back(RealPath(LexicalPath(*value, "")));
    }
  }

  // A kubeconfig's client keys and certificates usually lie beside it, so
  // its folder is a store too; not when that is the home folder itself (its
  // stores have their own rules) or a root.
  void AddKubeconfig(const std::string& entry) {
    std::string file = RealPath(LexicalPath(entry, ""));
    file_keys_.push_back(PathKey(file));
    std::string folder = std::filesystem::path(file).parent_path().string();
    std::string home = HomeFolder();
    bool is_home = !home.empty() && PathKey(RealPath(LexicalPath(home, ""))) == PathKey(folder);
    if (!folder.empty() && !IsRootPath(PathKey(folder)) && !is_home) folders_.push_back(folder);
  }

  bool resolved_ = false;
  std::vector<std::string> file_keys_;
  std::vector<std::string> folders_;
};

// Inside a secret folder of any home, or one of the secret files.
bool IsSecretPath(std::string_view path, NamedStores& named) {
  const std::string key = PathKey(path);
  std::string framed = Framed(key);
  const HomeStores stores = SecretHomeStores();
  for (auto folder : stores.folders) {
    std::string needle = "/" + PathKey(folder) + "/";
    size_t at = framed.find(needle);
    // The folder itself may be listed; anything inside it is a secret.
    if (at != std::string::npos && at + needle.size() < framed.size()) return true;
  }
  for (auto file : stores.files) {
    if (framed.find("/" + PathKey(file) + "/") != std::string::npos) return true;
  }
  if (IsSystemSecretFile(key)) return true;
  for (const auto& file : named.FileKeys()) {
    if (file == key) return true;
  }
  for (const auto& dir : named.Folders()) {
    if (IsWithin(path, dir) && key != PathKey(dir)) return true;
  }
  return false;
}

bool Exists(const std::string& path) {
  return core::ProbeFile(path, /*follow=*/false) != core::FileKind::kMissing;
}

bool IsDirectory(const std::string& path) {
  return core::ProbeFile(path, /*follow=*/true) == core::FileKind::kDirectory;
}

// `name` inside the folder `dir`.
std::string Child(const std::string& dir, std::string_view name) {
  std::string base = IsRootPath(PathKey(dir)) ? dir.substr(0, dir.size() - 1) : dir;
  return base + "/" + std::string(name);
}

bool HoldsStoreDirectly(const std::string& dir) {
  const HomeStores stores = SecretHomeStores();
  for (auto folder : stores.folders) {
    if (Exists(Child(dir, folder))) return true;
  }
  for (auto file : stores.files) {
    if (Exists(Child(dir, file))) return true;
  }
  return false;
}

// A folder a recursive read may not enter: one that is or holds a store (also
// one the environment names), the home folder or a folder above it, /proc, or
// a folder of home folders (a store one level down, as in /home or /).
bool HoldsStore(const std::string& dir, std::string_view home, NamedStores& named) {
  // A walk of /proc or /dev reads what only naming them would be refused
  // for (other processes' environments, shared memory under /dev/shm).
  if (IsSecretPath(dir + "/x", named) || IsWithin("/proc", dir) || IsWithin(dir, "/proc") ||
      IsWithin("/dev", dir) || IsWithin(dir, "/dev"))
    return true;
  if (!home.empty()) {
    std::string real_home = RealPath(LexicalPath(home, ""));
    if (IsWithin(real_home, dir)) return true;
    const HomeStores stores = SecretHomeStores();
    for (auto folder : stores.folders) {
      if (IsWithin(real_home + "/" + std::string(folder), dir)) return true;
    }
    for (auto file : stores.files) {
      if (IsWithin(real_home + "/" + std::string(file), dir)) return true;
    }
  }
  // The machine's own stores (/etc/shadow, /etc/kubernetes/pki, ...).
  for (auto store : SystemSecretFolders()) {
    if (IsWithin(std::string(store), dir)) return true;
  }
  for (auto store : SystemSecretFiles()) {
    if (IsWithin(std::string(store), dir)) return true;
  }
  // The stores the environment names (KUBECONFIG, CLOUDSDK_CONFIG, ...)
  // wherever they lie, not only in a home folder.
  for (const auto& key : named.FileKeys()) {
    if (IsWithin(key, dir)) return true;
  }
  for (const auto& folder : named.Folders()) {
    if (IsWithin(folder, dir)) return true;
  }
  if (HoldsStoreDirectly(dir)) return true;
  int looked = 0;
  bool found = false;
  core::ListFolder(dir, [&](const std::string& name) {
    if (name == "." || name == "..") return true;
    if (++looked > 500) return false;
    std::string child = Child(dir, name);
    found = IsDirectory(child) && HoldsStoreDirectly(child);
    return !found;
  });
  return found;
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
  if (program == "git" && w.size() > 1 && w[1] == "grep") {
    // git grep walks the working folder (or the paths it is given) like grep -r.
    std::vector<std::string> all = {"."};
    for (size_t i = 2; i < w.size(); ++i) {
      for (auto& c : PathCandidates(w[i])) all.push_back(std::move(c));
    }
    return all;
  }
  if (program == "git") {
    recursive = std::find(w.begin(), w.end(), "--no-index") != w.end();
  } else if (program == "kubectl") {
    // `-f DIR` reads every file in the folder even without -R.
    recursive = true;
  } else if (program == "helm") {
    // A chart folder is loaded whole.
    recursive = w.size() > 1 && w[1] == "show";
  }
  std::vector<std::string> all;
  if (program == "terraform" && w.size() > 1 && w[1] == "fmt") {
    // fmt walks the working folder, or the folders it is given, and -diff
    // prints what it read.
    recursive = true;
    all.emplace_back(".");
  }
  if (!recursive) return {};
  for (size_t i = 1; i < w.size(); ++i) {
    for (auto& c : PathCandidates(w[i])) all.push_back(std::move(c));
  }
  return all;
}

}  // namespace

std::optional<std::string> SecretPathRefusal(const std::vector<std::string>& words,
                                             std::string_view home) {
  NamedStores named;
  for (size_t i = 1; i < words.size(); ++i) {
    for (const auto& candidate : PathCandidates(words[i])) {
      for (const auto& lexical : LexicalPaths(candidate, home)) {
        if (IsSecretPath(lexical, named) || IsSecretPath(RealPath(lexical), named)) {
          return Refusal(words[i]);
        }
      }
    }
  }
  for (const auto& dir : RecursiveReads(words)) {
    for (const auto& lexical : LexicalPaths(dir, home)) {
      if (!IsDirectory(lexical)) continue;
      std::string real = RealPath(lexical);
      if (HoldsStore(lexical, home, named) || HoldsStore(real, home, named)) return Refusal(dir);
    }
  }
  return std::nullopt;
}

}  // namespace dozurazi::policy
