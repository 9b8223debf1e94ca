// gcloud: the command path is matched word by word against the read commands
// of the gcloud installed here (gcloud_commands.cpp); global flags may stand
// anywhere and those that take a value take it, so a value never reads as a
// path word; every other flag must be one the command itself knows.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "core/unicode_text.h"
#include "policy/programs/common.h"
#include "policy/programs/generated/gcloud_commands.h"
#include "policy/programs/secret_fields.h"

namespace dozurazi::policy {
namespace {

// Flags gcloud accepts but its tree hides; all of them are refused, as are
// the listed ones that read credentials or flags from files or log traffic.
constexpr std::string_view kHiddenGlobals =
    "authority-selector= authorization-token-file= credential-file-override= http-timeout= "
    "universe-domain= api-endpoint-overrides= no-user-output-enabled";
const std::initializer_list<std::string_view> kRefusedGlobals = {"access-token-file",
                                                                 "flags-file",
                                                                 "log-http",
                                                                 "authority-selector",
                                                                 "authorization-token-file",
                                                                 "credential-file-override",
                                                                 "http-timeout",
                                                                 "universe-domain",
                                                                 "api-endpoint-overrides",
                                                                 "impersonate-service-account"};

struct Flag {
  std::string_view name;
  bool takes_value = false;
};
using Flags = std::vector<Flag>;

Flags ParseFlags(std::string_view entries) {
  Flags out;
  for (size_t start = 0; start < entries.size();) {
    size_t end = std::min(entries.find(' ', start), entries.size());
    std::string_view entry = entries.substr(start, end - start);
    if (!entry.empty()) {
      bool value = entry.ends_with('=');
      out.push_back({value ? entry.substr(0, entry.size() - 1) : entry, value});
    }
    start = end + 1;
  }
  return out;
}

struct Tree {
  Flags globals;
  std::map<std::string, Flags, std::less<>> commands;  // path -> flags
  std::set<std::string, std::less<>> groups;           // every proper prefix of a path
};

void AddCommand(Tree& t, std::string_view line) {
  size_t bar = line.find('|');
  if (bar == std::string_view::npos) return;
  std::string path(line.substr(0, bar));
  t.commands[path] = ParseFlags(line.substr(bar + 1));
  for (size_t sp = path.find(' '); sp != std::string::npos; sp = path.find(' ', sp + 1)) {
    t.groups.insert(path.substr(0, sp));
  }
}

const Tree& ReadTree() {
  static const Tree* tree = [] {
    auto* t = new Tree;
    t->globals = ParseFlags(gcloud_commands::kGlobalFlags);
    for (const auto& f : ParseFlags(kHiddenGlobals)) t->globals.push_back(f);
    for (std::string_view lines : gcloud_commands::kReadCommands) {
      for (size_t start = 0; start < lines.size();) {
        size_t end = std::min(lines.find('\n', start), lines.size());
        AddCommand(*t, lines.substr(start, end - start));
        start = end + 1;
      }
    }
    return t;
  }();
  return *tree;
}

const Flag* FindFlag(const Flags& flags, std::string_view name) {
  auto it = std::find_if(flags.begin(), flags.end(), [&](const Flag& f) { return f.name == name; });
  return it == flags.end() ? nullptr : &*it;
}

Refusal NotRead() {
  return Blocked(
      "only gcloud commands that describe, list or get (such as 'gcloud compute instances "
      "list') are allowed.");
}

Refusal RefusedGlobal() {
  return Blocked(
      "gcloud options that read credentials or flags from files, act as another account, change "
      "the API endpoint or log HTTP traffic are not allowed.");
}

constexpr auto kSecretWords = std::to_array<std::string_view>(
    {"password", "passwd", "secret", "token", "credential", "private_key", "api_key"});

// gcloud's parser expands a unique prefix of a flag: a word that is a prefix
// of a refused flag is refused unless it is exactly a flag the command knows.
bool AbbreviatesRefused(std::string_view name, const Flags* command) {
  const Tree& tree = ReadTree();
  if (FindFlag(tree.globals, name) != nullptr && !In(kRefusedGlobals, name)) return false;
  if (command != nullptr && FindFlag(*command, name) != nullptr) return false;
  return std::any_of(kRefusedGlobals.begin(), kRefusedGlobals.end(),
                     [&](std::string_view r) { return r.starts_with(name); });
}

// A property such as proxy/password or auth/client_secret: `config get`
// prints its bare value, so the key name the scrubbing looks for is gone.
bool NamesSecretProperty(std::string_view property) {
  std::string name = core::ToLowerASCII(property.substr(property.rfind('/') + 1));
  return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                     [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

}  // namespace

Refusal GCloud(const Words& w) {
  if (w.size() == 2 && In({"version", "--version"}, w[1].text)) return std::nullopt;
  const Tree& tree = ReadTree();
  std::string path;
  const Flags* command = nullptr;
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    if (t.size() > 1 && t[0] == '-') {
      if (!t.starts_with("--"))
        return RefusedOption("gcloud", path, "the option '" + std::string(t) + "' is not allowed");
      std::string_view name = t.substr(2, t.find('=') - 2);
      if (AbbreviatesRefused(name, command)) return RefusedGlobal();
      const Flag* flag = FindFlag(tree.globals, name);
      if (flag == nullptr && command != nullptr) flag = FindFlag(*command, name);
      if (flag == nullptr) {
        return RefusedOption("gcloud", path,
                             "the option '--" + std::string(name) + "' is not allowed");
      }
      if (name == "verbosity") {
        std::string value = t.find('=') != std::string_view::npos
                                ? std::string(t.substr(t.find('=') + 1))
                                : (i + 1 < w.size() ? w[i + 1].text : "");
        if (core::ToLowerASCII(value) == "debug") {
          return Blocked(
              "'gcloud --verbosity=debug' logs what the API sent back; use info or less.");
        }
      }
      if (name == "format") {
        std::string_view value =
            t.find('=') != std::string_view::npos
                ? t.substr(t.find('=') + 1)
                : (i + 1 < w.size() ? std::string_view(w[i + 1].text) : std::string_view());
        if (ProjectsSecretField(value)) return SecretFieldRefusal("gcloud");
      }
      if (flag->takes_value && t.find('=') == std::string_view::npos) {
        if (i + 1 >= w.size()) {
          return RefusedOption("gcloud", path,
                               "the option '--" + std::string(name) + "' lacks its value");
        }
        if (w[i + 1].text.size() > 1 && w[i + 1].text[0] == '-') {
          return RefusedOption("gcloud", path,
                               "the value '" + w[i + 1].text + "' of '--" + std::string(name) +
                                   "' looks like an option (attach it with '=')");
        }
        ++i;
      }
      continue;
    }
    if (command != nullptr) {  // an operand of the command
      if (In({"config get", "config get-value"}, path) && NamesSecretProperty(t)) {
        return Blocked("'gcloud " + path +
                       "' may not print a password, secret or token property; its value "
                       "comes back without a name the output scrubbing could know.");
      }
      continue;
    }
    std::string next = path.empty() ? std::string(t) : path + " " + std::string(t);
    if (path.empty() && (t == "alpha" || t == "beta" || t == "preview")) {
      return Blocked("gcloud alpha, beta and preview commands are not allowed.");
    }
    if (auto it = tree.commands.find(next); it != tree.commands.end()) {
      command = &it->second;
    } else if (!tree.groups.contains(next)) {
      return NotRead();
    }
    path = std::move(next);
  }
  if (command == nullptr) return NotRead();
  return std::nullopt;
}

}  // namespace dozurazi::policy
