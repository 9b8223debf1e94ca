// kubectl: the read commands and their exact options, as the kubectl
// installed here lists them (kubectl_options.cpp), less those that change the
// server, credentials or kubeconfig, write files, watch or follow.
#include <algorithm>

#include "core/unicode_text.h"
#include "policy/programs/common.h"
#include "policy/programs/generated/kubectl_options.h"
#include "policy/programs/secret_fields.h"

namespace dozurazi::policy {
namespace {

// Where the command path ends, reading the global options in front of it as
// kubectl does (a value-taking option takes the next word).
struct CommandPath {
  std::string path;  // "get", "top pod", "config view", ...
  std::vector<size_t> words;
};

bool GlobalTakesNextWord(std::string_view w) {
  auto globals = kubectl_options::GlobalOptions();
  auto takes = [&](auto pred) {
    return std::any_of(globals.begin(), globals.end(), [&](const OptionSpec& s) {
      return pred(s) && s.value == OptionValue::kRequired;
    });
  };
  if (w.starts_with("--")) {
    std::string_view name = w.substr(2);
    return name.find('=') == std::string_view::npos &&
           takes([&](const OptionSpec& s) { return s.name == name; });
  }
  return w.size() == 2 && takes([&](const OptionSpec& s) { return s.letter == w[1]; });
}

CommandPath FindPath(const Words& w) {
  CommandPath out;
  std::vector<std::string> names;
  for (size_t i = 1; i < w.size() && names.size() < 2; ++i) {
    std::string_view t = w[i].text;
    if (t.size() > 1 && t[0] == '-') {
      if (GlobalTakesNextWord(t)) ++i;
      continue;
    }
    names.push_back(WordAt(w, i));
    out.words.push_back(i);
    if (!In({"top", "config", "auth"}, names.front())) break;
  }
  if (names.empty()) return out;
  std::string second = names.size() > 1 ? names[1] : "";
  if (names.front() == "top") {
    if (In({"pod", "pods", "po"}, second)) second = "pod";
    if (In({"node", "nodes", "no"}, second)) second = "node";
  }
  out.path = names.front();
  if (In({"top", "config", "auth"}, names.front())) {
    out.path += " " + second;
  } else if (out.words.size() > 1) {
    out.words.pop_back();
  }
  return out;
}

std::span<const OptionSpec> CommandOptionsFor(std::string_view path) {
  for (const auto& c : kubectl_options::Commands()) {
    if (c.path == path) return c.options;
  }
  return {};
}

bool IsCommand(std::string_view path) {
  auto commands = kubectl_options::Commands();
  return std::any_of(commands.begin(), commands.end(),
                     [&](const auto& c) { return c.path == path; });
}

// A --raw path may only read and end: no watching, following, proxying,
// exec, attach or port-forward, no escapes or relative parts that could
// reach those, and only query parameters that filter or limit.
bool RawPathReads(std::string_view raw) {
  if (!raw.starts_with('/') || raw.find_first_of("%#\\") != std::string_view::npos ||
      raw.find("//") != std::string_view::npos || raw.find("..") != std::string_view::npos) {
    return false;
  }
  size_t q = raw.find('?');
  std::string_view path = raw.substr(0, q);
  for (size_t start = 1; start <= path.size();) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string seg;
    for (char c : path.substr(start, end - start)) seg += static_cast<char>(std::tolower(c));
    if (seg == "proxy" || seg == "exec" || seg == "attach" || seg == "portforward" ||
        seg == "watch" || seg.find(':') != std::string::npos) {
      return false;
    }
    start = end + 1;
  }
  if (q == std::string_view::npos) return true;
  std::string_view query = raw.substr(q + 1);
  for (size_t start = 0; start <= query.size();) {
    size_t end = std::min(query.find('&', start), query.size());
    std::string_view key = query.substr(start, end - start);
    key = key.substr(0, key.find('='));
    if (!In({"limit", "continue", "labelSelector", "fieldSelector", "pretty", "tailLines",
             "limitBytes", "sinceSeconds", "sinceTime", "container", "previous", "timestamps",
             "verbose", "exclude"},
            key)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Whether a resource word of 'kubectl get' names Secrets ("secrets",
// "secret/x", "pods,secrets", "secrets.v1.").
bool NamesSecrets(std::string_view word) {
  std::string lower;
  for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t start = 0; start <= lower.size();) {
    size_t end = std::min(lower.find_first_of(",/", start), lower.size());
    std::string_view kind = std::string_view(lower).substr(start, end - start);
    if (kind == "secret" || kind == "secrets" || kind.starts_with("secret.") ||
        kind.starts_with("secrets.")) {
      return true;
    }
    if (end < lower.size() && lower[end] == '/') break;  // the rest is the object's name
    start = end + 1;
  }
  return false;
}

// 'kubectl get secrets' lists names; any output that prints objects (yaml,
// json, templates, custom columns) would send the secrets' data back.
Refusal SecretData(const Words& w, const CommandPath& path, const ReadOptions& found) {
  if (path.path != "get") return std::nullopt;
  // Objects named by a file (-f) could be Secrets no word here shows.
  bool secrets =
      Has(found, "filename") || std::any_of(found.operands.begin(), found.operands.end(),
                                            [&](size_t i) { return NamesSecrets(w[i].text); });
  const FoundOption* raw = Find(found, "raw");
  if (raw != nullptr) {
    std::string lower;
    for (char c : raw->value)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    secrets = secrets || lower.find("/secrets") != std::string::npos;
  }
  if (!secrets) return std::nullopt;
  // Every way of choosing how objects print counts: --output, and
  // --template, which picks a Go template without it.
  const FoundOption* output = Find(found, "output");
  bool prints_data =
      raw != nullptr || Has(found, "template") ||
      (output != nullptr && !In({"wide", "name"}, core::ToLowerASCII(output->value)));
  if (!prints_data) return std::nullopt;
  return Blocked(
      "'kubectl get' may list Secrets by name but not print their data; use 'kubectl get "
      "secrets' or 'kubectl describe secret NAME'.");
}

// klog logs request URLs from level 6, headers from 7 and bodies from 8
// (Secret data included); only the levels below print nothing that came back.
bool LogsTraffic(const FoundOption& o) {
  if (o.known->name == "vmodule") return true;
  if (o.known->name != "v") return false;
  return !(o.value.size() == 1 && o.value[0] >= '0' && o.value[0] <= '5');
}

Refusal JudgeOptions(const CommandPath& path, const ReadOptions& found) {
  for (const auto& o : found.options) {
    std::string_view name = o.known->name;
    if (LogsTraffic(o)) {
      return Blocked(
          "kubectl verbosity from level 6 and --vmodule log the requests and responses (Secret "
          "data included); use -v of 5 or less.");
    }
    if (In({"output", "template"}, name) && ProjectsSecretField(o.value)) {
      return SecretFieldRefusal("kubectl");
    }
    // A template read from a file is chosen by whoever wrote the file.
    if (name == "output" && core::ToLowerASCII(o.value).find("-file") != std::string::npos) {
      return Blocked(
          "kubectl output formats that read their template from a file are not allowed; give "
          "the template in the command.");
    }
    if (In({"kubeconfig", "server", "token", "certificate-authority", "client-certificate",
            "client-key", "username", "password", "insecure-skip-tls-verify", "tls-server-name",
            "insecure-skip-tls-verify-backend"},
           name)) {
      return Blocked(
          "kubectl options that change the server, token, certificates or kubeconfig are not "
          "allowed.");
    }
    // Not in this kubectl's table; named so that a newer table keeps it out.
    if (name == "kuberc") {
      return Blocked("'kubectl --kuberc' (aliases and default flags from a file) is not allowed.");
    }
    if (In({"as", "as-group", "as-uid"}, name)) {
      return Blocked("kubectl options that act as another user or group are not allowed.");
    }
    if (In({"cache-dir", "log-file", "log-dir", "profile", "profile-output", "output-directory"},
           name)) {
      return Blocked("kubectl options that write files are not allowed.");
    }
    if (In({"watch", "watch-only", "follow", "output-watch-events"}, name)) {
      return Blocked(
          "kubectl options that watch or follow are not allowed; ask for a snapshot instead "
          "(for logs use --tail).");
    }
    if (name == "kustomize" || (name == "filename" && (o.value.find("://") != std::string::npos))) {
      return Blocked(
          "kubectl may read manifests from local files only, not from URLs or kustomize "
          "folders.");
    }
    if (name == "raw" && path.path == "config view") {
      return Blocked(
          "'kubectl config view --raw' would show the kubeconfig's keys and tokens; use "
          "'kubectl config view' instead.");
    }
    if (name == "raw" && !RawPathReads(o.value)) {
      return Blocked(
          "'kubectl get --raw' may only read API paths that end on their own: no watching, "
          "following, proxying, exec, attach or port-forward, and only filtering query "
          "parameters.");
    }
  }
  return std::nullopt;
}

}  // namespace

Refusal Kubectl(const Words& w) {
  CommandPath path = FindPath(w);
  if (!IsCommand(path.path)) {
    return NotReadOnlySubcommand("kubectl", path.path.empty() ? WordAt(w, 1) : path.path);
  }
  OptionTables tables = {CommandOptionsFor(path.path), kubectl_options::GlobalOptions()};
  auto found = ReadExactOptions(w, 1, tables, OptionSyntax::kPosix);
  if (!found) return RefusedOption("kubectl", path.path, found.error());
  if (path.path == "cluster-info" && found->operands.size() > path.words.size()) {
    return NotReadOnlySubcommand("kubectl", "cluster-info " + WordAt(w, found->operands.back()));
  }
  if (auto refusal = JudgeOptions(path, *found)) return refusal;
  return SecretData(w, path, *found);
}

}  // namespace dozurazi::policy
