#include "policy/programs/program_rules.h"

#include <algorithm>
#include <array>

#include "policy/programs/common.h"
#include "policy/programs/host_tools.h"
#include "policy/programs/small_tools.h"

namespace dozurazi::policy {
namespace {

using rules::Refusal;
using rules::Words;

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
    {"kubectl", rules::Kubectl, true},
    {"aws", rules::Aws, true},
    {"gcloud", rules::GCloud, true},
    {"helm", rules::Helm, true},
    {"terraform", rules::Terraform, true},
    {"git", rules::Git, true},
    {"cat", NoRules},
    {"head", NoRules},
    {"tail", rules::Tail},
    {"less", rules::Less},
    {"more", rules::More},
    {"grep", rules::Grep},
    {"awk", rules::Awk},
    {"sed", rules::Sed},
    {"find", rules::FindFiles},
    {"ls", NoRules},
    {"pwd", NoRules},
    {"whoami", NoRules},
    {"hostname", rules::Hostname},
    {"date", rules::Date},
    {"env", rules::Env},
    {"echo", NoRules},
    {"wc", rules::Wc},
    {"sort", rules::Sort},
    {"uniq", rules::Uniq},
    {"cut", NoRules},
    {"tr", NoRules},
    {"tee", rules::Tee},
    {"xargs", rules::Xargs},
    {"ps", rules::Ps},
    {"top", rules::Top},
    {"df", NoRules},
    {"du", rules::Du},
    {"free", rules::Free},
    {"uptime", NoRules},
    {"uname", NoRules},
    {"journalctl", rules::Journalctl},
    {"systemctl", rules::Systemctl},
    {"ss", rules::Ss},
    {"netstat", rules::Netstat},
    {"ip", rules::Ip},
    {"dig", rules::Dig},
    {"nslookup", rules::Nslookup},
    {"host", rules::Host},
    {"lsblk", rules::Lsblk},
    {"stat", rules::Stat},
    {"getent", rules::Getent},
    {"openssl", rules::Openssl},
    {"docker", rules::Docker},
    {"crictl", rules::Crictl},
    {"jq", rules::Jq},
    {"yq", rules::Yq},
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
  for (const auto& p : kPrograms) names.push_back(p.name);
  return names;
}

std::optional<std::string> ProgramRefusal(std::string_view program, const Words& words) {
  const Program* p = Lookup(program);
  if (p == nullptr) return rules::Blocked("the command must start with an allowed read program.");
  return p->rule(words);
}

}  // namespace dozurazi::policy
