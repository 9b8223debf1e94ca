#include "policy/programs/program_rules.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include "core/unicode_text.h"
#include "policy/programs/args.h"
#include "policy/programs/common.h"
#include "policy/programs/script_rules.h"

namespace dozurazi::policy {
namespace {

// Words, Refusal and Blocked are the program rules' own (common.h).
using Names = std::vector<std::string_view>;

bool In(const Names& names, std::string_view s) {
  return std::find(names.begin(), names.end(), s) != names.end();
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
  for (const auto& o : args.options) {
    if ((o.name == "e" && !o.is_long) ||
        (o.is_long && std::string_view("expression").starts_with(o.name))) {
      scripts.push_back(o.value);
    }
  }
  if (scripts.empty() && !args.operands.empty()) scripts.push_back(w[args.operands.front()].text);
  for (const auto& s : scripts) {
    if (!IsReadOnlySedScript(s)) {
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
  if (!IsReadOnlyAwkProgram(program.text)) {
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
  // A temporary folder outlives a killed sort with its spill files in it.
  if (HasAny(args, {"output", "compress-program", "temporary-directory"}, "oT", true)) {
    return Blocked(
        "'sort' may not write to a file, choose a temporary folder or run a compression "
        "program.");
  }
  return std::nullopt;
}

Refusal Uniq(const Words& w) {
  ParsedArgs args = ParseArgs(
      w, 1, OptionGrammar{"fsw", "", {"skip-fields", "skip-chars", "check-chars"}, true, false});
  if (args.operands.size() > 1) {
    return Blocked("'uniq' may read one file but not write an output file.");
  }
  return std::nullopt;
}

// grep skips devices, FIFOs and sockets it meets while recursing unless told
// to read them (-D read), and such a read of /dev never ends.
Refusal Grep(const Words& w) {
  ParsedArgs args = ParseArgs(
      w, 1,
      OptionGrammar{"efmABCdD",
                    "",
                    {"regexp", "file", "max-count", "after-context", "before-context", "context",
                     "directories", "devices", "label", "binary-files", "color", "colour",
                     "include", "exclude", "exclude-from", "exclude-dir", "group-separator"},
                    true,
                    false});
  if (HasAny(args, {"devices"}, "D", true)) {
    return Blocked("'grep' may not read devices, FIFOs or sockets (-D, --devices).");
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

// Wildcards are expanded before the rules run, so a file named like an
// option arrives as that option and meets the program's own rule.
using ProgramRule = std::function<Refusal(const Words&)>;

const std::map<std::string, ProgramRule, std::less<>>& Rules() {
  static const auto* rules = new std::map<std::string, ProgramRule, std::less<>>{
      {"kubectl", Kubectl},
      {"aws", Aws},
      {"gcloud", GCloud},
      {"helm", Helm},
      {"terraform", Terraform},
      {"git", Git},
      {"cat", NoRules},
      {"head", NoRules},
      {"tail", Tail},
      {"less", [](const Words& w) { return Pager(w, "less"); }},
      {"more", [](const Words& w) { return Pager(w, "more"); }},
      {"grep", Grep},
      {"awk", Awk},
      {"sed", Sed},
      {"find", Find},
      {"ls", NoRules},
      {"pwd", NoRules},
      {"whoami", NoRules},
      {"hostname", Hostname},
      {"date", Date},
      {"env", Env},
      {"echo", NoRules},
      {"wc", NoRules},
      {"sort", Sort},
      {"uniq", Uniq},
      {"cut", NoRules},
      {"tr", NoRules},
      {"tee", Tee},
      {"xargs", Xargs},
      {"ps", NoRules},
      {"top", Top},
      {"df", NoRules},
      {"du", NoRules},
      {"free", Free},
      {"uptime", NoRules},
      {"uname", NoRules},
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
  return it->second(words);
}

}  // namespace dozurazi::policy
