#include "policy/programs/host_tools.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/unicode_text.h"
#include "policy/programs/option_table.h"

namespace dozurazi::policy {
namespace {

constexpr auto R = OptionValue::kRequired;
constexpr auto N = OptionValue::kNone;
constexpr auto O = OptionValue::kOptional;
constexpr auto F = OptionValue::kFollowing;

Refusal Unlisted(std::string_view tool, const std::string& phrase) {
  return Blocked(phrase + " for '" + std::string(tool) +
                 "'; only the options that read and end on their own are allowed.");
}

using Read = std::expected<ReadOptions, Refusal>;

Read Exact(const Words& w, size_t start, std::span<const OptionSpec> table, std::string_view tool,
           OptionSyntax syntax = OptionSyntax::kGnu) {
  auto found = ReadOptionWords(w, start, OptionGrammar{{table}, syntax, UnknownOptions::kRefused});
  if (!found) return std::unexpected(Unlisted(tool, found.error()));
  return std::move(*found);
}

// journalctl: no following, rotating, vacuuming, flushing, syncing, key
// set-up or cursor file; -b and -n take the next word when it is theirs.
const OptionSpec kJournalctl[] = {
    {"unit", 'u', R},
    {"user-unit", '\0', R},
    {"identifier", 't', R},
    {"priority", 'p', R},
    {"facility", '\0', R},
    {"grep", 'g', R},
    {"case-sensitive", '\0', O},
    {"since", 'S', R},
    {"until", 'U', R},
    {"boot", 'b', F},
    {"dmesg", 'k', N},
    {"lines", 'n', F},
    {"reverse", 'r', N},
    {"output", 'o', R},
    {"output-fields", '\0', R},
    {"catalog", 'x', N},
    {"all", 'a', N},
    {"quiet", 'q', N},
    {"no-pager", '\0', N},
    {"full", 'l', N},
    {"no-full", '\0', N},
    {"merge", 'm', N},
    {"directory", 'D', R},
    {"file", '\0', R},
    {"root", '\0', R},
    {"namespace", '\0', R},
    {"system", '\0', N},
    {"user", '\0', N},
    {"field", 'F', R},
    {"fields", 'N', N},
    {"list-boots", '\0', N},
    {"disk-usage", '\0', N},
    {"help", 'h', N},
    {"version", '\0', N},
    {"utc", '\0', N},
    {"no-hostname", '\0', N},
    {"cursor", 'c', R},
    {"after-cursor", '\0', R},
    {"show-cursor", '\0', N},
    {"header", '\0', N},
    {"pager-end", 'e', N},
    {"no-tail", '\0', N},
    {"truncate-newline", '\0', N},
};

}  // namespace

Refusal Journalctl(const Words& w) {
  auto found = Exact(w, 1, kJournalctl, "journalctl");
  if (!found) return found.error();
  return std::nullopt;
}

namespace {

const OptionSpec kSystemctl[] = {
    {"type", 't', R},
    {"state", '\0', R},
    {"property", 'p', R},
    {"", 'P', R},
    {"all", 'a', N},
    {"full", 'l', N},
    {"no-pager", '\0', N},
    {"no-legend", '\0', N},
    {"legend", '\0', O},
    {"plain", '\0', N},
    {"lines", 'n', R},
    {"output", 'o', R},
    {"value", '\0', N},
    {"quiet", 'q', N},
    {"user", '\0', N},
    {"system", '\0', N},
    {"with-dependencies", '\0', N},
    {"failed", '\0', N},
    {"reverse", '\0', N},
    {"before", '\0', N},
    {"after", '\0', N},
    {"recursive", 'r', N},
    {"help", 'h', N},
    {"version", '\0', N},
    {"no-ask-password", '\0', N},
};

// The variables a unit starts its processes with can hold passwords; they
// belong to other processes, so 'show' names its properties and leaves them out.
// So are the credentials a unit passes in its own text (SetCredential=).
bool NamesEnvironment(std::string_view properties) {
  std::string lower = core::ToLowerASCII(properties);
  return lower.find("environment") != std::string::npos ||
         lower.find("credential") != std::string::npos;
}

}  // namespace

Refusal Systemctl(const Words& w) {
  auto found = Exact(w, 1, kSystemctl, "systemctl");
  if (!found) return found.error();
  if (found->operands.empty()) {
    return Has(*found, "version") || Has(*found, "help") ? std::nullopt
                                                         : NotReadOnlySubcommand("systemctl", "");
  }
  std::string command = WordAt(w, found->operands.front());
  if (!In({"status", "show", "list-units", "list-unit-files", "list-timers", "list-sockets",
           "list-dependencies", "list-jobs", "is-active", "is-enabled", "is-failed",
           "is-system-running", "get-default"},
          command)) {
    return NotReadOnlySubcommand("systemctl", command);
  }
  if (command != "show") return std::nullopt;
  bool named = false;
  for (const auto& o : found->options) {
    if (o.name != "property" && o.name != "P") continue;
    named = true;
    if (NamesEnvironment(o.value)) named = false;
    if (!named) break;
  }
  if (!named) {
    return Blocked(
        "'systemctl show' must name its properties with -p, and not the Environment or "
        "Credential ones: they hold other processes' variables and secrets.");
  }
  return std::nullopt;
}

namespace {

// ss without -K (kills sockets), -E (waits for events), -D (dumps to a
// file) or -F (reads its filter from a file).
const OptionSpec kSs[] = {
    {"help", 'h', N},    {"version", 'V', N},       {"no-header", 'H', N}, {"oneline", 'O', N},
    {"numeric", 'n', N}, {"resolve", 'r', N},       {"all", 'a', N},       {"listening", 'l', N},
    {"options", 'o', N}, {"extended", 'e', N},      {"memory", 'm', N},    {"processes", 'p', N},
    {"threads", 'T', N}, {"info", 'i', N},          {"tos", '\0', N},      {"cgroup", '\0', N},
    {"summary", 's', N}, {"context", 'Z', N},       {"contexts", 'z', N},  {"net", 'N', R},
    {"bpf", 'b', N},     {"ipv4", '4', N},          {"ipv6", '6', N},      {"packet", '0', N},
    {"tcp", 't', N},     {"udp", 'u', N},           {"dccp", 'd', N},      {"raw", 'w', N},
    {"unix", 'x', N},    {"sctp", 'S', N},          {"vsock", '\0', N},    {"tipc", '\0', N},
    {"xdp", '\0', N},    {"mptcp", 'M', N},         {"family", 'f', R},    {"query", 'A', R},
    {"socket", '\0', R}, {"inet-sockopt", '\0', N},
};

const OptionSpec kNetstat[] = {
    {"route", 'r', N},
    {"interfaces", 'i', N},
    {"groups", 'g', N},
    {"statistics", 's', N},
    {"masquerade", 'M', N},
    {"verbose", 'v', N},
    {"wide", 'W', N},
    {"numeric", 'n', N},
    {"numeric-hosts", '\0', N},
    {"numeric-ports", '\0', N},
    {"numeric-users", '\0', N},
    {"symbolic", 'N', N},
    {"extend", 'e', N},
    {"programs", 'p', N},
    {"listening", 'l', N},
    {"all", 'a', N},
    {"timers", 'o', N},
    {"tcp", 't', N},
    {"udp", 'u', N},
    {"udplite", 'U', N},
    {"sctp", 'S', N},
    {"raw", 'w', N},
    {"unix", 'x', N},
    {"", '4', N},
    {"", '6', N},
    {"protocol", 'A', R},
    {"fib", 'F', N},
    {"cache", 'C', N},
    {"context", 'Z', N},
    {"help", 'h', N},
    {"version", 'V', N},
};

}  // namespace

Refusal Ss(const Words& w) {
  auto found = Exact(w, 1, kSs, "ss");
  return found ? std::nullopt : found.error();
}

Refusal Netstat(const Words& w) {
  auto found = Exact(w, 1, kNetstat, "netstat");
  return found ? std::nullopt : found.error();
}

namespace {

// ip's objects in the order its own dispatch tries them, so that a prefix
// ("a", "r", "n") means here what it means to ip.
constexpr std::array<std::string_view, 36> kIpObjects = {
    "address",   "addrlabel",  "maddress",    "route",   "rule",   "neighbor",
    "neighbour", "ntable",     "ntbl",        "link",    "l2tp",   "fou",
    "ila",       "macsec",     "tunnel",      "tunl",    "tuntap", "tap",
    "token",     "tcpmetrics", "tcp_metrics", "monitor", "xfrm",   "mroute",
    "mrule",     "netns",      "netconf",     "vrf",     "sr",     "nexthop",
    "mptcp",     "ioam",       "help",        "stats",   "",       ""};

// The objects whose show forms only read; monitor never ends and xfrm and
// macsec print keys.
bool IpObjectReads(std::string_view object) {
  return In({"address", "addrlabel",  "maddress",    "route",  "rule",  "neighbor", "neighbour",
             "ntable",  "ntbl",       "link",        "tunnel", "tunl",  "tuntap",   "tap",
             "token",   "tcpmetrics", "tcp_metrics", "mroute", "mrule", "netns",    "netconf",
             "vrf",     "nexthop",    "help",        "stats"},
            object);
}

std::string_view IpObject(std::string_view word) {
  for (auto object : kIpObjects) {
    if (!object.empty() && !word.empty() && object.starts_with(word)) return object;
  }
  return "";
}

// ip's options, written with one dash or two; -batch is not here (it runs
// the commands of a file), nor -force.
bool IpOption(const Words& w, size_t& i) {
  std::string_view t = w[i].text;
  if (t.starts_with("--")) t.remove_prefix(1);
  if (In({"-s",         "-stats", "-statistics", "-d",
          "-details",   "-h",     "-human",      "-human-readable",
          "-4",         "-6",     "-0",          "-o",
          "-oneline",   "-r",     "-resolve",    "-c",
          "-color",     "-j",     "-json",       "-p",
          "-pretty",    "-br",    "-brief",      "-a",
          "-all",       "-N",     "-Numeric",    "-t",
          "-timestamp", "-ts",    "-tshort",     "-V",
          "-Version"},
         t) ||
      t.starts_with("-color=") || t.starts_with("-c=")) {
    return true;
  }
  if (In({"-f", "-family", "-n", "-netns"}, t) && i + 1 < w.size()) {
    ++i;
    return true;
  }
  return false;
}

}  // namespace

Refusal Ip(const Words& w) {
  size_t i = 1;
  for (; i < w.size() && w[i].text.starts_with('-'); ++i) {
    if (!IpOption(w, i)) {
      return Unlisted("ip", "the option '" + w[i].text + "' is not allowed");
    }
  }
  if (i >= w.size()) return std::nullopt;  // ip -V
  std::string_view object = IpObject(w[i].text);
  if (!IpObjectReads(object)) return NotReadOnlySubcommand("ip", w[i].text);
  // Commands are matched by prefix in an order of ip's own ("ip link s" is
  // set), so only whole read commands are allowed.
  if (i + 1 < w.size() && !In({"show", "list", "lst", "get"}, w[i + 1].text)) {
    return Blocked("'ip " + std::string(object) + "' may only show, as in 'ip " +
                   std::string(object) + " show'.");
  }
  if (object == "netns" && i + 1 < w.size() && w[i + 1].text != "list") {
    return NotReadOnlySubcommand("ip", "netns " + w[i + 1].text);
  }
  return std::nullopt;
}

namespace {

// dig without -f (queries from a file) or the TSIG keys of -k and -y.
const OptionSpec kDig[] = {
    {"", 'b', R}, {"", 'c', R}, {"", 'm', N}, {"", 'p', R}, {"", 'q', R},
    {"", 't', R}, {"", 'v', N}, {"", 'x', R}, {"", '4', N}, {"", '6', N},
    {"", 'r', N}, {"", 'u', N}, {"", 'h', N},
};

const OptionSpec kHost[] = {
    {"", 'a', N}, {"", 'A', N}, {"", 'C', N}, {"", 'd', N}, {"", 'l', N}, {"", 'n', N},
    {"", 'r', N}, {"", 's', N}, {"", 'T', N}, {"", 'U', N}, {"", 'w', N}, {"", 'v', N},
    {"", 'V', N}, {"", 'c', R}, {"", 'N', R}, {"", 'p', R}, {"", 'R', R}, {"", 't', R},
    {"", 'W', R}, {"", 'm', R}, {"", '4', N}, {"", '6', N}, {"", 'i', N},
};

}  // namespace

Refusal Dig(const Words& w) {
  auto found = Exact(w, 1, kDig, "dig", OptionSyntax::kPosix);
  return found ? std::nullopt : found.error();
}

Refusal Host(const Words& w) {
  auto found = Exact(w, 1, kHost, "host", OptionSyntax::kPosix);
  return found ? std::nullopt : found.error();
}

// nslookup's options are its settings, "-name" or "-name=value", each one
// perhaps with "no" in front.
Refusal Nslookup(const Words& w) {
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    if (t.size() < 2 || t[0] != '-') continue;
    std::string name(t.substr(1, t.find('=') - 1));
    if (name.starts_with("no")) name.erase(0, 2);
    if (!In({"all", "class", "debug", "d2", "domain", "search", "port", "querytype", "query", "q",
             "type", "ty", "recurse", "retry", "timeout", "vc", "fail", "ndots", "version"},
            name)) {
      return Unlisted("nslookup", "the option '" + std::string(t) + "' is not allowed");
    }
  }
  return std::nullopt;
}

namespace {

const OptionSpec kLsblk[] = {
    {"all", 'a', N},     {"bytes", 'b', N},      {"nodeps", 'd', N}, {"discard", 'D', N},
    {"zoned", 'z', N},   {"exclude", 'e', R},    {"fs", 'f', N},     {"ascii", 'i', N},
    {"include", 'I', R}, {"json", 'J', N},       {"list", 'l', N},   {"perms", 'm', N},
    {"merge", 'M', N},   {"noheadings", 'n', N}, {"output", 'o', R}, {"output-all", 'O', N},
    {"paths", 'p', N},   {"pairs", 'P', N},      {"raw", 'r', N},    {"inverse", 's', N},
    {"scsi", 'S', N},    {"nvme", 'N', N},       {"virtio", 'v', N}, {"topology", 't', N},
    {"tree", 'T', O},    {"sort", 'x', R},       {"shell", 'y', N},  {"width", 'w', R},
    {"noempty", 'A', N}, {"dedup", 'E', R},      {"filter", 'Q', R}, {"help", 'h', N},
    {"version", 'V', N},
};

const OptionSpec kStat[] = {
    {"dereference", 'L', N}, {"file-system", 'f', N}, {"format", 'c', R}, {"printf", '\0', R},
    {"terse", 't', N},       {"cached", '\0', R},     {"help", '\0', N},  {"version", '\0', N},
};

const OptionSpec kGetent[] = {
    {"service", 's', R}, {"no-idn", 'i', N},  {"no-addrconfig", 'A', N},
    {"help", 'h', N},    {"version", 'V', N},
};

}  // namespace

Refusal Lsblk(const Words& w) {
  auto found = Exact(w, 1, kLsblk, "lsblk");
  return found ? std::nullopt : found.error();
}

Refusal Stat(const Words& w) {
  auto found = Exact(w, 1, kStat, "stat");
  return found ? std::nullopt : found.error();
}

// getent's databases, less shadow and gshadow (password hashes).
Refusal Getent(const Words& w) {
  auto found = Exact(w, 1, kGetent, "getent");
  if (!found) return found.error();
  if (found->operands.empty()) return std::nullopt;
  std::string db = WordAt(w, found->operands.front());
  if (!In({"passwd", "group", "hosts", "ahosts", "ahostsv4", "ahostsv6", "services", "protocols",
           "networks", "netgroup", "ethers", "rpc", "initgroups", "aliases"},
          db)) {
    return Blocked("'getent " + db +
                   "' is not one of the allowed databases (passwd, group, hosts, services, ...).");
  }
  return std::nullopt;
}

namespace {

// openssl x509 and req over files, printing only (-noout): no output file,
// signing, keys, pass phrases, engines, providers or random files.
const OptionSpec kX509[] = {
    {"in", '\0', R},        {"inform", '\0', R},       {"noout", '\0', N},
    {"text", '\0', N},      {"subject", '\0', N},      {"issuer", '\0', N},
    {"dates", '\0', N},     {"startdate", '\0', N},    {"enddate", '\0', N},
    {"serial", '\0', N},    {"fingerprint", '\0', N},  {"sha1", '\0', N},
    {"sha256", '\0', N},    {"md5", '\0', N},          {"pubkey", '\0', N},
    {"modulus", '\0', N},   {"ext", '\0', R},          {"email", '\0', N},
    {"ocsp_uri", '\0', N},  {"ocspid", '\0', N},       {"purpose", '\0', N},
    {"hash", '\0', N},      {"subject_hash", '\0', N}, {"issuer_hash", '\0', N},
    {"nameopt", '\0', R},   {"certopt", '\0', R},      {"checkend", '\0', R},
    {"checkhost", '\0', R}, {"checkemail", '\0', R},   {"checkip", '\0', R},
    {"alias", '\0', N},     {"trustout", '\0', N},     {"nocert", '\0', N},
};
const OptionSpec kReq[] = {
    {"in", '\0', R},      {"inform", '\0', R}, {"noout", '\0', N},  {"text", '\0', N},
    {"subject", '\0', N}, {"pubkey", '\0', N}, {"verify", '\0', N}, {"modulus", '\0', N},
    {"nameopt", '\0', R}, {"reqopt", '\0', R},
};

}  // namespace

Refusal Openssl(const Words& w) {
  std::string command = WordAt(w, 1);
  if (command == "version" && w.size() <= 3) return std::nullopt;
  if (command != "x509" && command != "req") return NotReadOnlySubcommand("openssl", command);
  auto found = Exact(w, 2, command == "x509" ? std::span<const OptionSpec>(kX509) : kReq,
                     "openssl " + command, OptionSyntax::kGoFlag);
  if (!found) return found.error();
  // openssl fetches a certificate named by an http:// address itself.
  for (const auto& o : found->options) {
    if (o.value.find("://") != std::string::npos) {
      return Blocked("'openssl " + command +
                     "' may only read local files, not fetch from an address.");
    }
  }
  if (!Has(*found, "noout") || !Has(*found, "in") || !found->operands.empty()) {
    return Blocked("'openssl " + command + "' may only print what a file holds, as in 'openssl " +
                   command + " -in FILE -noout -text'.");
  }
  return std::nullopt;
}

namespace {

const OptionSpec kDockerPs[] = {
    {"all", 'a', N},    {"filter", 'f', R},    {"format", '\0', R}, {"last", 'n', R},
    {"latest", 'l', N}, {"no-trunc", '\0', N}, {"quiet", 'q', N},   {"size", 's', N},
};
const OptionSpec kDockerImages[] = {
    {"all", 'a', N},       {"digests", '\0', N}, {"filter", 'f', R}, {"format", '\0', R},
    {"no-trunc", '\0', N}, {"quiet", 'q', N},    {"tree", '\0', N},
};
const OptionSpec kDockerLogs[] = {
    {"details", '\0', N}, {"since", '\0', R},     {"until", '\0', R},
    {"tail", 'n', R},     {"timestamps", 't', N},
};
const OptionSpec kDockerInspect[] = {{"format", 'f', R}, {"size", 's', N}, {"type", '\0', R}};
const OptionSpec kDockerStats[] = {
    {"all", 'a', N}, {"format", '\0', R}, {"no-stream", '\0', N}, {"no-trunc", '\0', N}};
const OptionSpec kDockerFormat[] = {{"format", 'f', R}};
const OptionSpec kDockerList[] = {
    {"filter", 'f', R}, {"format", '\0', R}, {"quiet", 'q', N}, {"no-trunc", '\0', N}};

// An inspect template that names only fields, none of them the container's
// configuration (its environment is there): no bare "." (the whole object),
// no variables, no Config or ContainerConfig field, nothing called Env.
bool TemplateAvoidsEnvironment(std::string_view tmpl) {
  std::string lower = core::ToLowerASCII(tmpl);
  if (lower.find("env") != std::string::npos || lower.find('$') != std::string::npos) {
    return false;
  }
  for (size_t i = 0; i < lower.size(); ++i) {
    if (lower[i] != '.') continue;
    size_t end = i + 1;
    while (end < lower.size() &&
           (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '_')) {
      ++end;
    }
    std::string_view field = std::string_view(lower).substr(i + 1, end - i - 1);
    if (field.empty() || field == "config" || field == "containerconfig") return false;
  }
  return true;
}

const OptionSpec kCrictlPs[] = {
    {"all", 'a', N},       {"id", '\0', R},
    {"latest", 'l', N},    {"label", '\0', R},
    {"last", 'n', R},      {"name", '\0', R},
    {"no-trunc", '\0', N}, {"output", 'o', R},
    {"pod", 'p', R},       {"quiet", 'q', N},
    {"state", 's', R},     {"verbose", 'v', N},
    {"image", '\0', R},    {"resolve-image-path", 'r', N},
};
const OptionSpec kCrictlPods[] = {
    {"id", '\0', R},   {"label", '\0', R},     {"last", '\0', R},     {"latest", 'l', N},
    {"name", '\0', R}, {"namespace", '\0', R}, {"no-trunc", '\0', N}, {"output", 'o', R},
    {"quiet", 'q', N}, {"state", 's', R},      {"verbose", 'v', N},
};
const OptionSpec kCrictlImages[] = {
    {"digests", '\0', N}, {"no-trunc", '\0', N}, {"output", 'o', R},
    {"quiet", 'q', N},    {"verbose", 'v', N},   {"pinned", '\0', N},
};
const OptionSpec kCrictlLogs[] = {
    {"since", '\0', R},   {"timestamps", 't', N},   {"tail", '\0', R},
    {"previous", 'p', N}, {"limit-bytes", '\0', R}, {"reverse", 'r', N},
};

}  // namespace

// docker and crictl: a container command with no global options (those
// choose the daemon, its credentials and debug logging); no exec, run, cp
// or following.
Refusal Docker(const Words& w) {
  std::string command = WordAt(w, 1);
  if (In({"--version", "-v"}, command) && w.size() == 2) return std::nullopt;
  size_t start = 2;
  // The management forms name the same reads: container ls, image inspect, ...
  if (In({"container", "image", "network", "volume"}, command)) {
    command += " " + WordAt(w, 2);
    start = 3;
  }
  static const std::map<std::string, std::span<const OptionSpec>, std::less<>> kCommands = {
      {"ps", kDockerPs},
      {"container ls", kDockerPs},
      {"container list", kDockerPs},
      {"container ps", kDockerPs},
      {"images", kDockerImages},
      {"image ls", kDockerImages},
      {"image list", kDockerImages},
      {"logs", kDockerLogs},
      {"container logs", kDockerLogs},
      {"inspect", kDockerInspect},
      {"container inspect", kDockerInspect},
      {"image inspect", kDockerInspect},
      {"top", {}},
      {"container top", {}},
      {"port", {}},
      {"container port", {}},
      {"stats", kDockerStats},
      {"container stats", kDockerStats},
      {"version", kDockerFormat},
      {"info", kDockerFormat},
      {"network ls", kDockerList},
      {"volume ls", kDockerList},
  };
  auto it = kCommands.find(command);
  if (it == kCommands.end()) return NotReadOnlySubcommand("docker", command);
  auto found = Exact(w, start, it->second, "docker " + command, OptionSyntax::kPosix);
  if (!found) return found.error();
  if (command.ends_with("inspect")) {
    const FoundOption* format = Find(*found, "format");
    if (format == nullptr || !TemplateAvoidsEnvironment(format->value)) {
      return Blocked(
          "'docker inspect' prints the container's environment; ask for fields with --format, "
          "as in --format '{{.State.Status}}', leaving out Config and Env.");
    }
  }
  // docker top hands the words after the container to ps ("docker top web e").
  if (command.ends_with("top") && found->operands.size() != 1) {
    return Blocked("'docker top' takes the container alone; its ps options are not allowed.");
  }
  if (command.ends_with("stats") && !Has(*found, "no-stream")) {
    return Blocked("'docker stats' never ends on its own; add --no-stream.");
  }
  return std::nullopt;
}

Refusal Crictl(const Words& w) {
  std::string command = WordAt(w, 1);
  if (In({"--version", "-v", "version"}, command) && w.size() == 2) return std::nullopt;
  std::span<const OptionSpec> table;
  if (command == "ps") table = kCrictlPs;
  if (command == "pods") table = kCrictlPods;
  if (command == "images") table = kCrictlImages;
  if (command == "logs") table = kCrictlLogs;
  if (table.empty()) {
    return command == "inspect"
               ? Blocked("'crictl inspect' prints the container's environment; use 'crictl ps'.")
               : NotReadOnlySubcommand("crictl", command);
  }
  auto found = Exact(w, 2, table, "crictl " + command, OptionSyntax::kPosix);
  return found ? std::nullopt : found.error();
}

}  // namespace dozurazi::policy
