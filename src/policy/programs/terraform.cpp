// terraform: the read sub-commands and their exact options, as their -help
// lists them. terraform reads options with Go's flag package: "-name" and
// "--name" alike, "-name=value" or the value in the next word, and the
// options end at the first operand.
#include <map>

#include "policy/programs/common.h"
#include "policy/programs/option_table.h"

namespace dozurazi::policy {
namespace {

constexpr auto R = OptionValue::kRequired;
constexpr auto N = OptionValue::kNone;

const OptionSpec kShow[] = {{"no-color", '\0', N}, {"json", '\0', N}};
const OptionSpec kPlan[] = {
    {"destroy", '\0', N},
    {"refresh-only", '\0', N},
    {"refresh", '\0', N},
    {"replace", '\0', R},
    {"target", '\0', R},
    {"var", '\0', R},
    {"var-file", '\0', R},
    {"compact-warnings", '\0', N},
    {"detailed-exitcode", '\0', N},
    {"generate-config-out", '\0', R},
    {"input", '\0', N},
    {"lock", '\0', N},
    {"lock-timeout", '\0', R},
    {"no-color", '\0', N},
    {"out", '\0', R},
    {"parallelism", '\0', R},
    {"state", '\0', R},
};
const OptionSpec kOutput[] = {
    {"state", '\0', R},
    {"no-color", '\0', N},
    {"json", '\0', N},
    {"raw", '\0', N},
};
const OptionSpec kVersion[] = {{"json", '\0', N}};
const OptionSpec kStateList[] = {{"state", '\0', R}, {"id", '\0', R}};
const OptionSpec kStateShow[] = {{"state", '\0', R}};
const OptionSpec kValidate[] = {
    {"json", '\0', N}, {"no-color", '\0', N}, {"no-tests", '\0', N}, {"test-directory", '\0', R}};
const OptionSpec kProviders[] = {{"test-directory", '\0', R}};
const OptionSpec kProvidersSchema[] = {{"json", '\0', N}};
// -write and -list take "=false" (Go's booleans); fmt writes unless told not to.
const OptionSpec kFmt[] = {
    {"list", '\0', N},  {"write", '\0', N},    {"diff", '\0', N},
    {"check", '\0', N}, {"no-color", '\0', N}, {"recursive", '\0', N},
};

const std::map<std::string, std::span<const OptionSpec>, std::less<>>& Commands() {
  static const auto* commands = new std::map<std::string, std::span<const OptionSpec>, std::less<>>{
      {"show", kShow},
      {"plan", kPlan},
      {"output", kOutput},
      {"version", kVersion},
      {"state list", kStateList},
      {"state show", kStateShow},
      {"validate", kValidate},
      {"providers", kProviders},
      {"providers schema", kProvidersSchema},
      {"fmt", kFmt},
  };
  return *commands;
}

}  // namespace

Refusal Terraform(const Words& w) {
  std::string sub = WordAt(w, 1);
  bool nested = sub == "state" || (sub == "providers" && WordAt(w, 2) == "schema");
  std::string path = nested ? sub + " " + WordAt(w, 2) : sub;
  // The version forms Go's flag package and terraform's own CLI both take.
  if (In({"-version", "--version", "-v"}, sub) && w.size() == 2) return std::nullopt;
  auto it = Commands().find(path);
  if (it == Commands().end()) return NotReadOnlySubcommand("terraform", path);
  auto found = ReadExactOptions(w, nested ? 3 : 2, {it->second}, OptionSyntax::kGoFlag);
  if (!found) return RefusedOption("terraform", path, found.error());
  // 'providers lock' and 'providers mirror' write; the bare form takes no folder.
  if (path == "providers" && !found->operands.empty()) {
    return NotReadOnlySubcommand("terraform", "providers " + WordAt(w, found->operands.front()));
  }
  // Options after the first operand are operands to Go's parser; one that
  // looks like an option is refused rather than guessed at.
  for (size_t op : found->operands) {
    if (w[op].text.starts_with('-') && w[op].text.size() > 1) {
      return RefusedOption("terraform", path,
                           "the option '" + w[op].text + "' after an operand is not allowed");
    }
  }
  // The list of outputs hides sensitive values; one output by name, -raw and
  // -json print them in the clear.
  if (path == "output" && (Has(*found, "raw") || Has(*found, "json") || !found->operands.empty())) {
    return Blocked(
        "'terraform output' may only list the outputs; naming one, -raw and -json would print "
        "sensitive values.");
  }
  // The state and a saved plan as JSON hold the sensitive values in the
  // clear; the human form marks them "(sensitive value)".
  if (path == "show" && Has(*found, "json")) {
    return Blocked(
        "'terraform show -json' prints sensitive values in the clear; use 'terraform show' or "
        "'terraform state list'.");
  }
  if (path == "fmt") {
    const FoundOption* write = Find(*found, "write");
    const FoundOption* check = Find(*found, "check");
    bool checks = check != nullptr && check->value != "false";
    bool writes = write == nullptr ? !checks : write->value != "false";
    if (writes) {
      return Blocked("'terraform fmt' may only check, as in 'terraform fmt -check -diff'.");
    }
  }
  for (const auto& o : found->options) {
    if (In({"out", "generate-config-out"}, o.known->name)) {
      return Blocked(
          "terraform options that write files (-out, -generate-config-out) are not "
          "allowed.");
    }
  }
  return std::nullopt;
}

}  // namespace dozurazi::policy
