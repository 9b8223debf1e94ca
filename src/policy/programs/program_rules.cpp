#include "policy/programs/program_rules.h"

#include <algorithm>
#include <array>

#include "policy/programs/common.h"
#include "policy/programs/host_tools.h"
#include "policy/programs/small_tools.h"

namespace dozurazi::policy {
namespace {

Refusal NoRules(const Words&) {
  return std::nullopt;
}

// How one program is judged. Wildcards are expanded before the rules run, so
// a file named like an option arrives as that option and meets the rule.
struct Program {
  std::string_view name;
  Refusal (*rule)(const Words&);
  bool direct = false;  // the six tools with a route that runs without bash
};

constexpr auto kPrograms = std::to_array<Program>({
    {"kubectl", Kubectl, true},
    {"aws", Aws, true},
    {"gcloud", GCloud, true},
    {"helm", Helm, true},
    {"terraform", Terraform, true},
    {"git", Git, true},
    {"cat", NoRules},
    {"head", NoRules},
    {"tail", Tail},
    {"less", Less},
    {"more", More},
    {"grep", Grep},
    {"awk", Awk},
    {"sed", Sed},
    {"find", FindFiles},
    {"ls", NoRules},
    {"pwd", NoRules},
    {"whoami", NoRules},
    {"hostname", Hostname},
    {"date", Date},
    {"env", Env},
    {"echo", NoRules},
    {"wc", Wc},
    {"sort", Sort},
    {"uniq", Uniq},
    {"cut", NoRules},
    {"tr", NoRules},
    {"tee", Tee},
    {"xargs", Xargs},
    {"ps", Ps},
    {"top", Top},
    {"df", NoRules},
    {"du", Du},
    {"free", Free},
    {"uptime", NoRules},
    {"uname", NoRules},
    {"journalctl", Journalctl},
    {"systemctl", Systemctl},
    {"ss", Ss},
    {"netstat", Netstat},
    {"ip", Ip},
    {"dig", Dig},
    {"nslookup", Nslookup},
    {"host", Host},
    {"lsblk", Lsblk},
    {"stat", Stat},
    {"getent", Getent},
    {"openssl", Openssl},
    {"docker", Docker},
    {"crictl", Crictl},
    {"jq", Jq},
    {"yq", Yq},
});

const Program* Lookup(std::string_view name) {
  auto it = std::find_if(kPrograms.begin(), kPrograms.end(),
                         [&](const Program& p) { return p.name == name; });
  return it == kPrograms.end() ? nullptr : &*it;
}

}  // namespace

bool IsReadProgram(std::string_view name) {
  return Lookup(name) != nullptr;
}

bool IsDirectProgram(std::string_view name) {
  const Program* p = Lookup(name);
  return p != nullptr && p->direct;
}

std::vector<std::string_view> ReadProgramNames() {
  std::vector<std::string_view> names;
  names.reserve(kPrograms.size());
  for (const auto& p : kPrograms) names.push_back(p.name);
  return names;
}

std::optional<std::string> ProgramRefusal(std::string_view program, const Words& words) {
  const Program* p = Lookup(program);
  if (p == nullptr) return Blocked("the command must start with an allowed read program.");
  return p->rule(words);
}

}  // namespace dozurazi::policy
