// jq and yq: the filter language can read the environment ($ENV, env) and
// load modules or files by names it builds at run time; the options can read
// the filter or variables from files. yq here is the jq wrapper (its own
// options, then jq's), and the Go yq's loaders are refused by the same scan.
#include <algorithm>
#include <array>

#include "policy/programs/host_tools.h"
#include "policy/programs/option_table.h"
#include "policy/programs/secret_fields.h"

namespace dozurazi::policy {
namespace {

constexpr auto R = OptionValue::kRequired;
constexpr auto N = OptionValue::kNone;

const OptionSpec kJq[] = {
    {"null-input", 'n', N},
    {"raw-input", 'R', N},
    {"slurp", 's', N},
    {"raw-output", 'r', N},
    {"join-output", 'j', N},
    {"ascii-output", 'a', N},
    {"compact-output", 'c', N},
    {"color-output", 'C', N},
    {"monochrome-output", 'M', N},
    {"sort-keys", 'S', N},
    {"exit-status", 'e', N},
    {"tab", '\0', N},
    {"indent", '\0', R},
    {"unbuffered", '\0', N},
    {"stream", '\0', N},
    {"stream-errors", '\0', N},
    {"seq", '\0', N},
    {"args", '\0', N},
    {"jsonargs", '\0', N},
    {"raw-output0", '\0', N},
    {"help", 'h', N},
    {"version", 'V', N},
    {"build-configuration", '\0', N},
};

// The wrapper's own options; argparse expands their prefixes.
const OptionSpec kYq[] = {
    {"yaml-output", 'y', N},
    {"yml-output", '\0', N},
    {"yaml-roundtrip", 'Y', N},
    {"yml-roundtrip", '\0', N},
    {"yaml-output-grammar-version", '\0', R},
    {"yml-out-ver", '\0', R},
    {"width", 'w', R},
    {"indentless-lists", '\0', N},
    {"indentless", '\0', N},
};

// Builtins and directives that read the environment, load modules or files,
// or evaluate a text as a filter. Looked for everywhere, inside strings too
// ("\(env.X)" runs inside one), so the scan cannot be misled by quoting.
constexpr std::array<std::string_view, 16> kRunTimeNames = {"env",
                                                            "$ENV",
                                                            "import",
                                                            "include",
                                                            "modulemeta",
                                                            "get_search_list",
                                                            "input_filename",
                                                            "strenv",
                                                            "envsubst",
                                                            "load",
                                                            "load_str",
                                                            "load_xml",
                                                            "load_props",
                                                            "load_base64",
                                                            "eval",
                                                            "$__prog_args"};

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A whole name, not a field (".env") or a longer name ("environment").
bool UsesRunTimeName(std::string_view filter) {
  for (auto name : kRunTimeNames) {
    for (size_t at = filter.find(name); at != std::string_view::npos;
         at = filter.find(name, at + 1)) {
      char before = at == 0 ? ' ' : filter[at - 1];
      size_t end = at + name.size();
      char after = end < filter.size() ? filter[end] : ' ';
      if (before == '.' || IsNameChar(before) || IsNameChar(after)) continue;
      if (name[0] != '$' && before == '$') continue;  // a variable of that name
      return true;
    }
  }
  return false;
}

// --arg and --argjson take two words; --rawfile and --slurpfile read files
// into variables, and -f, --from-file and -L read the filter and modules.
Refusal JsonQuery(const Words& w, std::string_view tool, bool wrapper) {
  Words plain;
  plain.push_back(w[0]);
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    if (t == "--arg" || t == "--argjson") {
      if (i + 2 >= w.size())
        return Blocked("'" + std::string(tool) + " " + std::string(t) +
                       "' needs a name and a value.");
      i += 2;
      continue;
    }
    if (t == "--") {
      for (; i < w.size(); ++i) plain.push_back(w[i]);
      break;
    }
    plain.push_back(w[i]);
  }
  OptionTables tables = {kJq};
  if (wrapper) tables.push_back(kYq);
  auto found =
      ReadOptionWords(plain, 1,
                      OptionGrammar{tables, wrapper ? OptionSyntax::kGnu : OptionSyntax::kPosix,
                                    UnknownOptions::kRefused});
  if (!found) {
    return Blocked(found.error() + " for '" + std::string(tool) +
                   "' (reading the filter, modules or variables from files, and editing in "
                   "place, are not allowed).");
  }
  if (found->operands.empty()) return std::nullopt;
  if (UsesRunTimeName(plain[found->operands.front()].text)) {
    return Blocked("'" + std::string(tool) +
                   "' filters may not read the environment, load modules or files, or evaluate "
                   "text (env, $ENV, import, include, load, eval).");
  }
  if (ProjectsSecretField(plain[found->operands.front()].text)) return SecretFieldRefusal(tool);
  return std::nullopt;
}

}  // namespace

Refusal Jq(const Words& w) {
  return JsonQuery(w, "jq", false);
}

Refusal Yq(const Words& w) {
  return JsonQuery(w, "yq", true);
}

}  // namespace dozurazi::policy
