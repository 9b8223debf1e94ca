// helm: the read commands and their exact options (helm 3's global flags and
// each read command's own), less those that change the cluster, registry or
// repository configuration, credentials or certificates.
#include <map>

#include "policy/programs/common.h"
#include "policy/programs/option_table.h"

namespace dozurazi::policy {
namespace {

constexpr auto R = OptionValue::kRequired;
constexpr auto N = OptionValue::kNone;

const OptionSpec kGlobal[] = {
    {"burst-limit", '\0', R},
    {"debug", '\0', N},
    {"help", 'h', N},
    {"kube-apiserver", '\0', R},
    {"kube-as-group", '\0', R},
    {"kube-as-user", '\0', R},
    {"kube-ca-file", '\0', R},
    {"kube-context", '\0', R},
    {"kube-insecure-skip-tls-verify", '\0', N},
    {"kube-tls-server-name", '\0', R},
    {"kube-token", '\0', R},
    {"kubeconfig", '\0', R},
    {"namespace", 'n', R},
    {"qps", '\0', R},
    {"registry-config", '\0', R},
    {"repository-cache", '\0', R},
    {"repository-config", '\0', R},
};

const OptionSpec kList[] = {
    {"all", 'a', N},          {"all-namespaces", 'A', N}, {"date", 'd', N},
    {"deployed", '\0', N},    {"failed", '\0', N},        {"filter", 'f', R},
    {"max", 'm', R},          {"no-headers", '\0', N},    {"offset", '\0', R},
    {"output", 'o', R},       {"pending", '\0', N},       {"reverse", 'r', N},
    {"selector", 'l', R},     {"short", 'q', N},          {"superseded", '\0', N},
    {"time-format", '\0', R}, {"uninstalled", '\0', N},   {"uninstalling", '\0', N},
};
const OptionSpec kStatus[] = {
    {"output", 'o', R},
    {"revision", '\0', R},
    {"show-desc", '\0', N},
    {"show-resources", '\0', N},
};
const OptionSpec kHistory[] = {{"max", '\0', R}, {"output", 'o', R}};
const OptionSpec kGetAll[] = {{"revision", '\0', R}, {"template", '\0', R}};
const OptionSpec kGetRevision[] = {{"revision", '\0', R}};
const OptionSpec kGetValues[] = {{"all", 'a', N}, {"output", 'o', R}, {"revision", '\0', R}};
const OptionSpec kGetMetadata[] = {{"output", 'o', R}, {"revision", '\0', R}};
const OptionSpec kShow[] = {
    {"ca-file", '\0', R},  {"cert-file", '\0', R},
    {"devel", '\0', N},    {"insecure-skip-tls-verify", '\0', N},
    {"jsonpath", '\0', R}, {"key-file", '\0', R},
    {"keyring", '\0', R},  {"pass-credentials", '\0', N},
    {"password", '\0', R}, {"plain-http", '\0', N},
    {"repo", '\0', R},     {"username", '\0', R},
    {"verify", '\0', N},   {"version", '\0', R},
};
const OptionSpec kSearchHub[] = {
    {"endpoint", '\0', R},      {"fail-on-no-result", '\0', N},
    {"list-repo-url", '\0', N}, {"max-col-width", '\0', R},
    {"output", 'o', R},
};
const OptionSpec kSearchRepo[] = {
    {"devel", '\0', N},         {"fail-on-no-result", '\0', N},
    {"max-col-width", '\0', R}, {"output", 'o', R},
    {"regexp", 'r', N},         {"version", '\0', R},
    {"versions", 'l', N},
};
const OptionSpec kRepoList[] = {{"output", 'o', R}};
const OptionSpec kVersion[] = {{"short", '\0', N}, {"template", '\0', R}};

// Command paths (with helm's aliases) and their options.
const std::map<std::string, std::span<const OptionSpec>, std::less<>>& Commands() {
  static const auto* commands = new std::map<std::string, std::span<const OptionSpec>, std::less<>>{
      {"list", kList},
      {"ls", kList},
      {"status", kStatus},
      {"history", kHistory},
      {"hist", kHistory},
      {"get all", kGetAll},
      {"get hooks", kGetRevision},
      {"get manifest", kGetRevision},
      {"get notes", kGetRevision},
      {"get values", kGetValues},
      {"get metadata", kGetMetadata},
      {"show all", kShow},
      {"show chart", kShow},
      {"show readme", kShow},
      {"show values", kShow},
      {"show crds", kShow},
      {"search hub", kSearchHub},
      {"search repo", kSearchRepo},
      {"repo list", kRepoList},
      {"repo ls", kRepoList},
      {"version", kVersion},
  };
  return *commands;
}

// A release's manifest, hooks and values hold its Secret objects and the
// passwords it was installed with.
bool DumpsRelease(std::string_view path) {
  return In({"get all", "get manifest", "get hooks", "get values"}, path);
}

// A chart named by a URL, an OCI reference or a plugin's scheme (s3://,
// gs://, which run the plugin's program) is fetched from a host the words
// choose, and lands in helm's cache.
bool FetchesChart(std::string_view word) {
  return word.find("://") != std::string_view::npos || word.starts_with("oci:");
}

Refusal DumpOrDownload(const Words& w, std::string_view path, const ReadOptions& found) {
  if (Has(found, "debug")) {
    return Blocked("'helm --debug' prints what the cluster sent back; leave it out.");
  }
  // As JSON or YAML, the status is the whole release: its values and manifest.
  const FoundOption* output = Find(found, "output");
  if (path == "status" && output != nullptr && output->value != "table") {
    return Blocked(
        "'helm status -o json|yaml' prints the whole release, its values and Secrets included; "
        "use 'helm status' as a table.");
  }
  if (DumpsRelease(path)) {
    return Blocked("'helm " + std::string(path) +
                   "' prints the release's Secrets and the values it was installed with; use "
                   "'helm status' or 'helm get metadata'.");
  }
  bool fetches = Has(found, "repo");
  for (size_t op : found.operands) fetches = fetches || FetchesChart(w[op].text);
  if (fetches) {
    return Blocked(
        "helm may only show charts from its configured repositories or local folders, not from "
        "a URL, an OCI registry, a plugin's scheme or --repo.");
  }
  return std::nullopt;
}

}  // namespace

Refusal Helm(const Words& w) {
  std::string sub = WordAt(w, 1);
  bool nested = In({"get", "show", "search", "repo"}, sub);
  std::string path = nested ? sub + " " + WordAt(w, 2) : sub;
  auto it = Commands().find(path);
  if (it == Commands().end()) return NotReadOnlySubcommand("helm", path);
  auto found = ReadExactOptions(w, nested ? 3 : 2, {it->second, kGlobal}, OptionSyntax::kPosix);
  if (!found) return RefusedOption("helm", path, found.error());
  if (auto refusal = DumpOrDownload(w, path, *found)) return refusal;
  for (const auto& o : found->options) {
    if (In({"kubeconfig",
            "kube-apiserver",
            "kube-token",
            "kube-ca-file",
            "kube-tls-server-name",
            "kube-insecure-skip-tls-verify",
            "insecure-skip-tls-verify",
            "registry-config",
            "repository-config",
            "repository-cache",
            "ca-file",
            "cert-file",
            "key-file",
            "username",
            "password",
            "pass-credentials",
            "plain-http",
            "keyring",
            "endpoint",
            "kube-as-user",
            "kube-as-group"},
           o.known->name)) {
      return Blocked(
          "helm options that change the cluster, registry or repository configuration, "
          "credentials, certificates or the user acted as are not allowed.");
    }
  }
  return std::nullopt;
}

}  // namespace dozurazi::policy
