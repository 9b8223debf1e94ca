#include "executor/program_rules.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include "core/unicode_text.h"
#include "executor/args.h"
#include "executor/script_rules.h"

namespace dozurazi::executor {
namespace {

using Words = std::vector<ReadWord>;
using Refusal = std::optional<std::string>;
using Names = std::vector<std::string_view>;

Refusal Blocked(std::string sentence) {
  return "Command blocked: " + std::move(sentence);
}

bool In(const Names& names, std::string_view s) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

std::string WordAt(const Words& w, size_t i) {
  return i < w.size() ? core::ToLowerASCII(w[i].text) : "";
}

// Any of `longs` (by name or abbreviation) or the short letters in `shorts`.
bool HasAny(const ParsedArgs& args, const Names& longs, std::string_view shorts, bool abbrev,
            const Names& exact_ok = {}) {
  for (auto name : longs) {
    if (HasOption(args, name, '\0', abbrev, exact_ok)) return true;
  }
  for (char c : shorts) {
    if (HasOption(args, "", c)) return true;
  }
  return false;
}

Refusal NotReadOnlySubcommand(std::string_view tool, std::string_view what) {
  return Blocked("'" + std::string(tool) + " " + std::string(what) +
                 "' is not one of the allowed read-only " + std::string(tool) + " commands.");
}

// ---- kubectl ----

const Names kKubectlSubcommands = {"get",     "describe",      "logs",         "top",
                                   "explain", "api-resources", "api-versions", "cluster-info",
                                   "version", "config",        "auth"};
const Names kKubectlConfigReads = {"view", "get-contexts", "get-clusters", "get-users"};

const Names kKubectlValueFlags = {"namespace",
                                  "selector",
                                  "output",
                                  "container",
                                  "server",
                                  "filename",
                                  "kubeconfig",
                                  "context",
                                  "cluster",
                                  "user",
                                  "token",
                                  "as",
                                  "as-group",
                                  "as-uid",
                                  "certificate-authority",
                                  "client-certificate",
                                  "client-key",
                                  "cache-dir",
                                  "field-selector",
                                  "label-columns",
                                  "sort-by",
                                  "template",
                                  "tail",
                                  "since",
                                  "since-time",
                                  "limit-bytes",
                                  "chunk-size",
                                  "raw",
                                  "request-timeout",
                                  "log-file",
                                  "log-dir",
                                  "v",
                                  "vmodule",
                                  "profile",
                                  "profile-output",
                                  "tls-server-name",
                                  "username",
                                  "password",
                                  "kustomize",
                                  "subresource",
                                  "max-log-requests",
                                  "pod-running-timeout",
                                  "output-directory",
                                  "containers",
                                  "sort-by",
                                  "show-labels"};

Refusal Kubectl(const Words& w) {
  std::string sub = WordAt(w, 1);
  if (!In(kKubectlSubcommands, sub)) return NotReadOnlySubcommand("kubectl", sub);
  if (sub == "config" && !In(kKubectlConfigReads, WordAt(w, 2))) {
    return NotReadOnlySubcommand("kubectl", "config " + WordAt(w, 2));
  }
  if (sub == "auth" && WordAt(w, 2) != "can-i") {
    return NotReadOnlySubcommand("kubectl", "auth " + WordAt(w, 2));
  }
  bool logs = sub == "logs";
  OptionGrammar g{logs ? "nlcs" : "nlocsfLk", "", kKubectlValueFlags};
  ParsedArgs args = ParseArgs(w, 2, g);
  if (HasAny(args,
             {"kubeconfig", "server", "token", "certificate-authority", "client-certificate",
              "client-key", "username", "password", "insecure-skip-tls-verify", "tls-server-name"},
             "s", false)) {
    return Blocked(
        "kubectl options that change the server, token, certificates or kubeconfig are not "
        "allowed.");
  }
  if (HasAny(args,
             {"cache-dir", "log-file", "log-dir", "profile", "profile-output", "output-directory"},
             "", false)) {
    return Blocked("kubectl options that write files are not allowed.");
  }
  if (HasAny(args, {"watch", "watch-only", "follow"}, logs ? "wf" : "w", false)) {
    return Blocked(
        "kubectl options that watch or follow are not allowed; ask for a snapshot instead "
        "(for logs use --tail).");
  }
  return std::nullopt;
}

// ---- helm ----

const Names kHelmValueFlags = {"namespace",
                               "output",
                               "filter",
                               "max",
                               "offset",
                               "kube-context",
                               "kubeconfig",
                               "kube-apiserver",
                               "kube-token",
                               "kube-as-user",
                               "kube-as-group",
                               "kube-ca-file",
                               "kube-tls-server-name",
                               "registry-config",
                               "repository-config",
                               "repository-cache",
                               "revision",
                               "version",
                               "repo",
                               "username",
                               "password",
                               "ca-file",
                               "cert-file",
                               "key-file",
                               "template",
                               "time-format",
                               "burst-limit",
                               "qps",
                               "jsonpath",
                               "keyring",
                               "selector",
                               "endpoint",
                               "max-col-width"};

Refusal Helm(const Words& w) {
  std::string sub = WordAt(w, 1);
  std::string second = WordAt(w, 2);
  static const std::map<std::string, Names, std::less<>> kNested = {
      {"get", {"all", "hooks", "manifest", "notes", "values", "metadata"}},
      {"show", {"all", "chart", "readme", "values", "crds"}},
      {"search", {"hub", "repo"}},
      {"repo", {"list", "ls"}},
  };
  static const Names kFlat = {"list", "ls", "status", "history", "hist"};
  size_t first_arg = 2;
  if (auto it = kNested.find(sub); it != kNested.end()) {
    if (!In(it->second, second)) return NotReadOnlySubcommand("helm", sub + " " + second);
    first_arg = 3;
  } else if (!In(kFlat, sub)) {
    return NotReadOnlySubcommand("helm", sub);
  }
  ParsedArgs args = ParseArgs(w, first_arg, OptionGrammar{"nofml", "", kHelmValueFlags});
  if (HasAny(args,
             {"kubeconfig", "kube-apiserver", "kube-token", "kube-ca-file", "kube-tls-server-name",
              "kube-insecure-skip-tls-verify", "insecure-skip-tls-verify", "registry-config",
              "repository-config", "repository-cache", "ca-file", "cert-file", "key-file",
              "username", "password", "pass-credentials", "plain-http"},
             "", false)) {
    return Blocked(
        "helm options that change the cluster, registry or repository configuration, "
        "credentials or certificates are not allowed.");
  }
  return std::nullopt;
}

// ---- git ----

const Names kGitValueFlags = {"author",
                              "committer",
                              "grep",
                              "since",
                              "until",
                              "after",
                              "before",
                              "max-count",
                              "skip",
                              "output",
                              "contains",
                              "no-contains",
                              "merged",
                              "no-merged",
                              "points-at",
                              "sort",
                              "file",
                              "blob",
                              "contents",
                              "ignore-rev",
                              "ignore-revs-file",
                              "with-tree",
                              "exclude",
                              "exclude-from",
                              "exclude-per-directory",
                              "format"};
const OptionGrammar kGitGrammar{"nGSOLf", "UMCBlX", kGitValueFlags, true, false};

Refusal GitBranch(const Words& w) {
  static const Names kAllowed = {
      "a",           "all",          "r",         "remotes",     "v",      "verbose",   "list",
      "l",           "show-current", "contains",  "no-contains", "merged", "no-merged", "points-at",
      "format",      "sort",         "color",     "no-color",    "column", "no-column", "i",
      "ignore-case", "abbrev",       "no-abbrev", "q",           "quiet",  "omit-empty"};
  ParsedArgs args = ParseArgs(w, 2, kGitGrammar);
  bool listing = false;
  for (const auto& o : args.options) {
    if (!In(kAllowed, o.name)) {
      return Blocked(
          "'git branch' may only list branches; creating, renaming, copying, "
          "deleting or changing upstreams is not allowed.");
    }
    if (o.name == "list" || o.name == "l") listing = true;
  }
  if (!args.operands.empty() && !listing) {
    return Blocked(
        "'git branch' may only list branches; creating, renaming, copying, "
        "deleting or changing upstreams is not allowed.");
  }
  return std::nullopt;
}

Refusal Git(const Words& w) {
  static const Names kSubcommands = {"status", "log",    "diff",     "show", "branch",
                                     "remote", "config", "ls-files", "blame"};
  std::string sub = WordAt(w, 1);
  if (!In(kSubcommands, sub)) return NotReadOnlySubcommand("git", sub);
  if (sub == "branch") return GitBranch(w);
  if (sub == "remote") {
    for (size_t i = 2; i < w.size(); ++i) {
      if (w[i].text != "-v" && w[i].text != "--verbose") {
        return Blocked("'git remote' may only list remotes (git remote -v).");
      }
    }
    return std::nullopt;
  }
  if (sub == "config") {
    static const Names kListing = {
        "--list",   "-l",         "--show-origin", "--show-scope", "--global",
        "--system", "--local",    "--worktree",    "--name-only",  "--null",
        "-z",       "--includes", "--no-includes"};
    for (size_t i = 2; i < w.size(); ++i) {
      if (!In(kListing, w[i].text)) {
        return Blocked("'git config' may only list settings (git config --list).");
      }
    }
    return std::nullopt;
  }
  ParsedArgs args = ParseArgs(w, 2, kGitGrammar);
  if (HasAny(args, {"output", "ext-diff", "textconv", "open-files-in-pager"}, "O", true,
             {"text"})) {
    return Blocked(
        "git options that write files or run helper programs (--output, --ext-diff, "
        "--textconv, -O) are not allowed.");
  }
  return std::nullopt;
}

// ---- terraform ----

Refusal Terraform(const Words& w) {
  std::string sub = WordAt(w, 1);
  size_t first_arg = 2;
  if (sub == "state") {
    std::string second = WordAt(w, 2);
    if (second != "list" && second != "show")
      return NotReadOnlySubcommand("terraform", "state " + second);
    first_arg = 3;
  } else if (!In({"show", "plan", "output", "version"}, sub)) {
    return NotReadOnlySubcommand("terraform", sub);
  }
  OptionGrammar g{"",
                  "",
                  {"out", "var", "var-file", "target", "replace", "state", "parallelism",
                   "lock-timeout", "generate-config-out", "state-out", "backup"},
                  false,
                  true};
  ParsedArgs args = ParseArgs(w, first_arg, g);
  if (HasAny(args, {"out", "generate-config-out", "state-out", "backup"}, "", false)) {
    return Blocked(
        "terraform options that write files (-out, -generate-config-out) are not "
        "allowed.");
  }
  return std::nullopt;
}

// ---- gcloud ----

const Names kGCloudGroups = {"alpha",
                             "beta",
                             "compute",
                             "instances",
                             "disks",
                             "zones",
                             "regions",
                             "networks",
                             "subnets",
                             "firewall-rules",
                             "addresses",
                             "images",
                             "snapshots",
                             "machine-types",
                             "instance-groups",
                             "managed",
                             "unmanaged",
                             "instance-templates",
                             "forwarding-rules",
                             "backend-services",
                             "target-pools",
                             "health-checks",
                             "url-maps",
                             "routers",
                             "routes",
                             "operations",
                             "project-info",
                             "container",
                             "clusters",
                             "node-pools",
                             "projects",
                             "iam",
                             "service-accounts",
                             "keys",
                             "roles",
                             "organizations",
                             "folders",
                             "sql",
                             "databases",
                             "users",
                             "backups",
                             "run",
                             "services",
                             "revisions",
                             "jobs",
                             "executions",
                             "functions",
                             "logging",
                             "logs",
                             "sinks",
                             "metrics",
                             "pubsub",
                             "topics",
                             "subscriptions",
                             "storage",
                             "buckets",
                             "objects",
                             "dns",
                             "managed-zones",
                             "record-sets",
                             "config",
                             "configurations",
                             "auth",
                             "artifacts",
                             "repositories",
                             "docker",
                             "packages",
                             "versions",
                             "tags",
                             "app",
                             "secrets",
                             "kms",
                             "keyrings",
                             "monitoring",
                             "policies",
                             "channels",
                             "dashboards",
                             "billing",
                             "accounts",
                             "redis",
                             "spanner",
                             "bigtable",
                             "dataproc",
                             "composer",
                             "environments",
                             "filestore",
                             "memcache",
                             "scheduler",
                             "tasks",
                             "queues",
                             "builds",
                             "triggers",
                             "deploy",
                             "source",
                             "repos",
                             "certificate-manager",
                             "certificates",
                             "network-services",
                             "endpoints",
                             "components",
                             "org-policies",
                             "resource-manager",
                             "asset",
                             "workflows",
                             "eventarc",
                             "vpc-access",
                             "connectors",
                             "security-policies",
                             "ssl-certificates",
                             "target-http-proxies",
                             "target-https-proxies",
                             "interconnects",
                             "vpn-tunnels",
                             "vpn-gateways",
                             "reservations",
                             "resource-policies",
                             "os-config",
                             "dataflow",
                             "bq",
                             "datasets",
                             "tables",
                             "ai-platform",
                             "models",
                             "ai",
                             "endpoints",
                             "notebooks",
                             "filter",
                             "recommender",
                             "recommendations"};

bool IsGCloudReadVerb(std::string_view verb) {
  if (verb == "describe" || verb == "list" || verb == "info" || verb == "get-value") return true;
  if (verb.starts_with("list-") || verb.starts_with("describe-")) return true;
  return verb.starts_with("get-") && verb != "get-credentials";
}

Refusal GCloud(const Words& w) {
  OptionGrammar g{
      "",
      "",
      {"format", "filter", "project", "zone", "region", "account", "configuration", "limit",
       "page-size", "sort-by", "verbosity", "impersonate-service-account", "billing-project",
       "flatten", "access-token-file", "flags-file", "location", "cluster"},
      true,
      false};
  ParsedArgs args = ParseArgs(w, 1, g);
  if (HasAny(args, {"access-token-file", "flags-file", "log-http", "credential-file-override"}, "",
             true)) {
    return Blocked(
        "gcloud options that read credentials or flags from files or log HTTP traffic are not "
        "allowed.");
  }
  for (size_t k = 0; k < args.operands.size(); ++k) {
    std::string word = core::ToLowerASCII(w[args.operands[k]].text);
    if (IsGCloudReadVerb(word)) return std::nullopt;
    if (!In(kGCloudGroups, word)) break;
  }
  return Blocked(
      "only gcloud commands that describe, list or get (such as 'gcloud compute instances "
      "list') are allowed.");
}

// ---- aws ----

bool IsPlainFileName(std::string_view s) {
  if (s.empty() || s == "." || s == ".." || s.front() == '-') return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
  });
}

Refusal AwsS3Copy(const Words& w, size_t from) {
  OptionGrammar g{"", "", {"region", "profile", "output"}, false, false};
  ParsedArgs args = ParseArgs(w, from, g);
  static const Names kAllowed = {"region", "profile",          "output",
                                 "quiet",  "only-show-errors", "no-progress"};
  bool ok = args.operands.size() == 2 &&
            core::ToLowerASCII(w[args.operands[0]].text).starts_with("s3://") &&
            (w[args.operands[1]].text == "-" || w[args.operands[1]].text == "." ||
             IsPlainFileName(w[args.operands[1]].text));
  for (const auto& o : args.options) ok = ok && o.is_long && In(kAllowed, o.name);
  if (!ok) {
    return Blocked(
        "'aws s3 cp' may only copy one S3 object to standard output (-) or into the working "
        "folder.");
  }
  return std::nullopt;
}

Refusal Aws(const Words& w) {
  static const Names kGlobalBool = {
      "--debug",        "--no-verify-ssl",   "--no-paginate",       "--no-sign-request",
      "--no-cli-pager", "--cli-auto-prompt", "--no-cli-auto-prompt"};
  for (const auto& word : w) {
    std::string_view t = word.text;
    if (!t.starts_with("--") || t.size() < 4) continue;
    std::string_view name = t.substr(
        2, t.find('=') == std::string_view::npos ? std::string_view::npos : t.find('=') - 2);
    for (std::string_view refused : {"endpoint-url", "ca-bundle", "no-verify-ssl", "debug"}) {
      if (refused.starts_with(name)) {
        return Blocked(
            "aws options that change the endpoint or certificate checks or print request "
            "details (--endpoint-url, --ca-bundle, --no-verify-ssl, --debug) are not allowed.");
      }
    }
  }
  size_t i = 1;
  while (i < w.size() && w[i].text.starts_with("--")) {
    bool has_value = w[i].text.find('=') == std::string::npos && !In(kGlobalBool, w[i].text);
    i += has_value ? 2 : 1;
  }
  std::string service = WordAt(w, i);
  std::string op = WordAt(w, i + 1);
  if (service == "s3" && op == "ls") return std::nullopt;
  if (service == "s3" && op == "cp") return AwsS3Copy(w, i + 2);
  static const std::map<std::string, Names, std::less<>> kWritesLocalFile = {
      {"s3api", {"get-object", "get-object-torrent"}},
      {"glacier", {"get-job-output"}},
      {"mediastore-data", {"get-object"}},
      {"kinesis-video-media", {"get-media"}},
      {"kinesis-video-archived-media", {"get-clip", "get-media-for-fragment-list", "get-images"}},
      {"ebs", {"get-snapshot-block"}},
      {"apigateway", {"get-export", "get-sdk"}},
      {"apigatewayv2", {"get-export"}},
      {"iot-data", {"get-thing-shadow", "get-retained-message"}},
      {"appconfig", {"get-configuration"}},
      {"appconfigdata", {"get-latest-configuration"}},
      {"workmailmessageflow", {"get-raw-message-content"}},
  };
  if (auto it = kWritesLocalFile.find(service);
      it != kWritesLocalFile.end() && In(it->second, op)) {
    return Blocked("'aws " + service + " " + op + "' writes a local file and is not allowed.");
  }
  bool service_ok = !service.empty() && service.front() != '-' &&
                    std::all_of(service.begin(), service.end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
                    });
  bool read_op = op.starts_with("describe-") || op.starts_with("list-") || op.starts_with("get-") ||
                 (service == "configure" && (op == "list" || op == "get"));
  if (!service_ok || !read_op) {
    return Blocked(
        "only aws operations that describe, list or get (such as 'aws ec2 describe-instances'), "
        "'aws s3 ls' and copying one S3 object are allowed.");
  }
  return std::nullopt;
}

// ---- small tools ----

Refusal Tail(const Words& w) {
  ParsedArgs args =
      ParseArgs(w, 1,
                OptionGrammar{"ncs",
                              "",
                              {"lines", "bytes", "sleep-interval", "pid", "max-unchanged-stats"},
                              true,
                              false});
  bool follow = HasAny(args, {"follow", "retry", "pid"}, "fF", true);
  for (size_t op : args.operands) {
    const auto& t = w[op].text;
    if (t.starts_with("+") && t.find_first_of("fF") != std::string::npos) follow = true;
  }
  if (follow) return Blocked("'tail' may not follow a file; use 'tail -n N' instead.");
  return std::nullopt;
}

Refusal Pager(const Words& w, std::string_view name) {
  ParsedArgs args =
      ParseArgs(w, 1,
                OptionGrammar{"bhjkoOpPtTxyz#",
                              "",
                              {"log-file", "LOG-FILE", "lesskey-file", "lesskey-src",
                               "lesskey-content", "pattern", "prompt", "tag", "tag-file"},
                              true,
                              false});
  bool refused =
      HasAny(args, {"log-file", "LOG-FILE", "lesskey-file", "lesskey-src", "lesskey-content"},
             "oOk", true);
  for (size_t op : args.operands) refused = refused || w[op].text.starts_with("+");
  if (refused) {
    return Blocked("'" + std::string(name) +
                   "' options that write a log file, load key bindings or run start-up "
                   "commands are not allowed.");
  }
  return std::nullopt;
}

Refusal Sed(const Words& w) {
  ParsedArgs args = ParseArgs(
      w, 1, OptionGrammar{"efl", "i", {"expression", "file", "line-length"}, true, false});
  if (HasAny(args, {"in-place", "file"}, "if", true)) {
    return Blocked("'sed' may not edit files in place or read its script from a file.");
  }
  std::vector<std::string> scripts;
  bool opaque = false;
  for (const auto& o : args.options) {
    if ((o.name == "e" && !o.is_long) ||
        (o.is_long && std::string_view("expression").starts_with(o.name))) {
      scripts.push_back(o.value);
      opaque = opaque || w[o.word].opaque || (o.word + 1 < w.size() && w[o.word + 1].opaque);
    }
  }
  if (scripts.empty() && !args.operands.empty()) {
    scripts.push_back(w[args.operands.front()].text);
    opaque = w[args.operands.front()].opaque;
  }
  for (const auto& s : scripts) {
    if (opaque || !IsReadOnlySedScript(s)) {
      return Blocked(
          "'sed' scripts may only print, delete, quit or substitute (without the e or w "
          "flags).");
    }
  }
  return std::nullopt;
}

Refusal Awk(const Words& w) {
  ParsedArgs args = ParseArgs(
      w, 1,
      OptionGrammar{"fvFeilEW",
                    "dopDL",
                    {"file", "assign", "field-separator", "source", "include", "load", "exec"},
                    true,
                    false});
  if (HasAny(args,
             {"file", "source", "include", "load", "exec", "dump-variables", "pretty-print",
              "profile", "debug"},
             "feilEWdopD", true)) {
    return Blocked(
        "'awk' options that load program files or extensions or write files are not allowed.");
  }
  if (args.operands.empty()) return std::nullopt;
  const auto& program = w[args.operands.front()];
  if (program.opaque || !IsReadOnlyAwkProgram(program.text)) {
    return Blocked(
        "'awk' programs may not run commands, use getline, pipes or output redirection.");
  }
  return std::nullopt;
}

Refusal Find(const Words& w) {
  static const Names kActions = {"-exec",   "-execdir", "-ok",      "-okdir", "-delete",
                                 "-fprint", "-fprint0", "-fprintf", "-fls"};
  for (size_t i = 1; i < w.size(); ++i) {
    if (In(kActions, w[i].text)) {
      return Blocked("'find' actions that run commands, delete or write files are not allowed.");
    }
  }
  return std::nullopt;
}

Refusal Hostname(const Words& w) {
  static const Names kQueries = {"alias",      "all-fqdns",        "domain", "fqdn", "long",
                                 "ip-address", "all-ip-addresses", "short",  "yp",   "nis",
                                 "help",       "version"};
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    bool ok = false;
    if (t.starts_with("--") && t.size() > 2) {
      std::string_view name = t.substr(2);
      ok = std::any_of(kQueries.begin(), kQueries.end(),
                       [&](auto q) { return q.starts_with(name); }) &&
           !std::string_view("file").starts_with(name) &&
           !std::string_view("boot").starts_with(name);
    } else if (t.starts_with("-") && t.size() > 1) {
      ok = t.substr(1).find_first_not_of("aAdfiIsyVh") == std::string_view::npos;
    }
    if (!ok) return Blocked("'hostname' may only show names, not set them.");
  }
  return std::nullopt;
}

Refusal Date(const Words& w) {
  ParsedArgs args = ParseArgs(
      w, 1,
      OptionGrammar{"dfrs", "I", {"date", "file", "reference", "set", "rfc-3339"}, true, false});
  bool sets = HasAny(args, {"set"}, "s", true);
  for (size_t op : args.operands) sets = sets || !w[op].text.starts_with("+");
  if (sets) return Blocked("'date' may only show the time, not set it.");
  return std::nullopt;
}

Refusal Env(const Words& w) {
  bool after_assignment = false;
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    bool option = t.starts_with("-") && !after_assignment;
    if (option && (t == "-S" || t.starts_with("--s") ||
                   (!t.starts_with("--") && t.find('S') != std::string_view::npos))) {
      return Blocked("'env' may only show the environment, not run a command.");
    }
    if (option) {
      // -u NAME and -C DIR take the next word.
      if (t == "-u" || t == "-C" || t == "--unset" || t == "--chdir") ++i;
      continue;
    }
    if (t.find('=') == std::string_view::npos || t.starts_with("-")) {
      return Blocked("'env' may only show the environment, not run a command.");
    }
    after_assignment = true;
  }
  return std::nullopt;
}

Refusal Xargs(const Words& w) {
  ParsedArgs args = ParseArgs(w, 1,
                              OptionGrammar{"adEILnPs",
                                            "eil",
                                            {"arg-file", "delimiter", "max-args", "max-procs",
                                             "max-chars", "process-slot-var"},
                                            true,
                                            false});
  if (!args.operands.empty()) return Blocked("'xargs' may not run a command.");
  return std::nullopt;
}

Refusal Sort(const Words& w) {
  ParsedArgs args =
      ParseArgs(w, 1,
                OptionGrammar{"kotTS",
                              "",
                              {"key", "field-separator", "output", "temporary-directory",
                               "buffer-size", "parallel", "files0-from", "compress-program",
                               "batch-size", "sort", "random-source"},
                              true,
                              false});
  if (HasAny(args, {"output", "compress-program"}, "o", true)) {
    return Blocked("'sort' may not write to a file or run a compression program.");
  }
  return std::nullopt;
}

Refusal Uniq(const Words& w) {
  ParsedArgs args = ParseArgs(
      w, 1, OptionGrammar{"fsw", "", {"skip-fields", "skip-chars", "check-chars"}, true, false});
  bool glob = std::any_of(w.begin() + 1, w.end(), [](const ReadWord& x) { return x.glob; });
  if (args.operands.size() > 1 || glob) {
    return Blocked("'uniq' may read one file but not write an output file.");
  }
  return std::nullopt;
}

Refusal Tee(const Words& w) {
  ParsedArgs args = ParseArgs(w, 1, OptionGrammar{});
  if (!args.operands.empty()) return Blocked("'tee' may not write to files.");
  return std::nullopt;
}

Refusal Top(const Words& w) {
  ParsedArgs args = ParseArgs(w, 1, OptionGrammar{"dnopuUE", "we", {}, false, false});
  bool batch = HasOption(args, "", 'b');
  bool count = std::any_of(args.options.begin(), args.options.end(),
                           [](const ParsedOption& o) { return o.name == "n" && o.has_value; });
  if (!batch || !count) {
    return Blocked("'top' must run in batch mode with an iteration count, as in 'top -b -n 1'.");
  }
  return std::nullopt;
}

Refusal Free(const Words& w) {
  ParsedArgs args = ParseArgs(w, 1, OptionGrammar{"sc", "", {"seconds", "count"}, true, false});
  if (HasAny(args, {"seconds", "count"}, "sc", true)) {
    return Blocked("'free' may not repeat; run it once without -s or -c.");
  }
  return std::nullopt;
}

Refusal NoRules(const Words&) {
  return std::nullopt;
}

struct ProgramRule {
  std::function<Refusal(const Words&)> check;
  bool glob_safe;  // none of its options write, run or hang
};

const std::map<std::string, ProgramRule, std::less<>>& Rules() {
  static const auto* rules = new std::map<std::string, ProgramRule, std::less<>>{
      {"kubectl", {Kubectl, false}},
      {"aws", {Aws, false}},
      {"gcloud", {GCloud, false}},
      {"helm", {Helm, false}},
      {"terraform", {Terraform, false}},
      {"git", {Git, false}},
      {"cat", {NoRules, true}},
      {"head", {NoRules, true}},
      {"tail", {Tail, false}},
      {"less", {[](const Words& w) { return Pager(w, "less"); }, false}},
      {"more", {[](const Words& w) { return Pager(w, "more"); }, false}},
      {"grep", {NoRules, true}},
      {"awk", {Awk, false}},
      {"sed", {Sed, false}},
      {"find", {Find, false}},
      {"ls", {NoRules, true}},
      {"pwd", {NoRules, true}},
      {"whoami", {NoRules, true}},
      {"hostname", {Hostname, false}},
      {"date", {Date, false}},
      {"env", {Env, false}},
      {"echo", {NoRules, true}},
      {"wc", {NoRules, true}},
      {"sort", {Sort, false}},
      {"uniq", {Uniq, false}},
      {"cut", {NoRules, true}},
      {"tr", {NoRules, true}},
      {"tee", {Tee, false}},
      {"xargs", {Xargs, false}},
      {"ps", {NoRules, true}},
      {"top", {Top, false}},
      {"df", {NoRules, true}},
      {"du", {NoRules, true}},
      {"free", {Free, false}},
      {"uptime", {NoRules, true}},
      {"uname", {NoRules, true}},
  };
  return *rules;
}

}  // namespace

bool IsReadProgram(std::string_view name) {
  return Rules().contains(name);
}

bool IsDirectProgram(std::string_view name) {
  return In({"kubectl", "aws", "gcloud", "helm", "terraform", "git"}, name);
}

std::optional<std::string> ProgramRefusal(std::string_view program, const Words& words) {
  auto it = Rules().find(program);
  if (it == Rules().end()) return Blocked("the command must start with an allowed read program.");
  if (!it->second.glob_safe) {
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i].glob_risky) {
        return Blocked("wildcards that could expand to options are not allowed for '" +
                       std::string(program) + "'; quote the pattern or name the files.");
      }
    }
  }
  return it->second.check(words);
}

}  // namespace dozurazi::executor
