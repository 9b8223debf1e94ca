// The small tools' option tables name every option that takes a value, is
// refused or matters to a rule; any other option is a switch that only
// changes how the program reads or prints. GNU's getopt_long expands a
// unique prefix of a long name, and so does the reader for these tables.
#include "policy/programs/small_tools.h"

#include <algorithm>

#include "core/unicode_text.h"
#include "policy/programs/option_table.h"
#include "policy/programs/script_rules.h"

namespace dozurazi::policy {
namespace {

constexpr auto R = OptionValue::kRequired;
constexpr auto N = OptionValue::kNone;
constexpr auto O = OptionValue::kOptional;

std::expected<ReadOptions, std::string> ReadSmallTool(const Words& w,
                                                      std::span<const OptionSpec> table,
                                                      OptionSyntax syntax = OptionSyntax::kGnu) {
  return ReadOptionWords(w, 1, OptionGrammar{{table}, syntax, UnknownOptions::kSwitches});
}

bool HasAny(const ReadOptions& found, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](auto n) { return Has(found, n); });
}

// An option that takes file names, arguments or patterns from a file: the
// file could have been planted by an earlier command, and what it names is
// never seen by the path rules.
Refusal NamesFromFile(std::string_view tool, std::string_view options) {
  return Blocked("'" + std::string(tool) + "' options that read names or arguments from a file (" +
                 std::string(options) + ") are not allowed; name them in the command.");
}

Refusal OptionsRefusal(std::string_view tool, const std::string& phrase) {
  return Blocked(std::string(phrase) + " for '" + std::string(tool) + "'.");
}

const OptionSpec kTail[] = {
    {"bytes", 'c', R},
    {"follow", 'f', O},
    {"", 'F', N},
    {"lines", 'n', R},
    {"max-unchanged-stats", '\0', R},
    {"pid", '\0', R},
    {"retry", '\0', N},
    {"sleep-interval", 's', R},
};

Refusal Pager(const Words& w, std::string_view name) {
  static const OptionSpec kPager[] = {
      {"log-file", 'o', R},
      {"LOG-FILE", 'O', R},
      {"lesskey-file", 'k', R},
      {"lesskey-src", '\0', R},
      {"lesskey-content", '\0', R},
      {"pattern", 'p', R},
      {"prompt", 'P', R},
      {"tag", 't', R},
      {"tag-file", 'T', R},
      {"buffers", 'b', R},
      {"max-back-scroll", 'h', R},
      {"jump-target", 'j', R},
      {"tabs", 'x', R},
      {"max-forw-scroll", 'y', R},
      {"window", 'z', R},
      {"", '#', R},
  };
  auto found = ReadSmallTool(w, kPager);
  if (!found) return OptionsRefusal(name, found.error());
  bool refused = HasAny(*found, {"log-file", "LOG-FILE", "lesskey-file", "lesskey-src",
                                 "lesskey-content", "tag", "tag-file"});
  for (size_t op : found->operands) refused = refused || w[op].text.starts_with("+");
  if (refused) {
    return Blocked("'" + std::string(name) +
                   "' options that write a log file, load key bindings, open the file a tags "
                   "file names or run start-up commands are not allowed.");
  }
  return std::nullopt;
}

}  // namespace

Refusal Tail(const Words& w) {
  auto found = ReadSmallTool(w, kTail);
  if (!found) return OptionsRefusal("tail", found.error());
  bool follow = HasAny(*found, {"follow", "retry", "pid"}) || HasLetter(*found, 'F');
  for (size_t op : found->operands) {
    const auto& t = w[op].text;
    if (t.starts_with("+") && t.find_first_of("fF") != std::string::npos) follow = true;
  }
  if (follow) return Blocked("'tail' may not follow a file; use 'tail -n N' instead.");
  return std::nullopt;
}

Refusal Less(const Words& w) {
  return Pager(w, "less");
}

Refusal More(const Words& w) {
  return Pager(w, "more");
}

Refusal Sed(const Words& w) {
  static const OptionSpec kSed[] = {
      {"expression", 'e', R},       {"file", 'f', R},
      {"line-length", 'l', R},      {"in-place", 'i', O},
      {"follow-symlinks", '\0', N}, {"separate", 's', N},
      {"null-data", 'z', N},        {"quiet", 'n', N},
      {"silent", '\0', N},          {"regexp-extended", 'E', N},
      {"posix", '\0', N},           {"sandbox", '\0', N},
      {"debug", '\0', N},           {"unbuffered", 'u', N},
      {"binary", 'b', N},
  };
  auto found = ReadSmallTool(w, kSed);
  if (!found) return OptionsRefusal("sed", found.error());
  if (HasAny(*found, {"in-place", "file"})) {
    return Blocked("'sed' may not edit files in place or read its script from a file.");
  }
  std::vector<std::string> scripts;
  for (const auto& o : found->options) {
    if (o.name == "expression") scripts.push_back(o.value);
  }
  if (scripts.empty() && !found->operands.empty()) {
    scripts.push_back(w[found->operands.front()].text);
  }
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
  static const OptionSpec kAwk[] = {
      {"file", 'f', R},         {"assign", 'v', R},  {"field-separator", 'F', R},
      {"source", 'e', R},       {"include", 'i', R}, {"load", 'l', R},
      {"exec", 'E', R},         {"", 'W', R},        {"dump-variables", 'd', O},
      {"pretty-print", 'o', O}, {"profile", 'p', O}, {"debug", 'D', O},
      {"lint", 'L', O},
  };
  auto found = ReadSmallTool(w, kAwk);
  if (!found) return OptionsRefusal("awk", found.error());
  if (HasAny(*found, {"file", "source", "include", "load", "exec", "W", "dump-variables",
                      "pretty-print", "profile", "debug"})) {
    return Blocked(
        "'awk' options that load program files or extensions or write files are not allowed.");
  }
  if (found->operands.empty()) return std::nullopt;
  const auto& program = w[found->operands.front()];
  if (!IsReadOnlyAwkProgram(program.text)) {
    return Blocked(
        "'awk' programs may not run commands, use getline, pipes or output redirection, or "
        "choose files or read variables at run time (ARGV, ARGC, ENVIRON, PROCINFO, SYMTAB).");
  }
  return std::nullopt;
}

Refusal FindFiles(const Words& w) {
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i].text == "-files0-from") return NamesFromFile("find", "-files0-from");
    if (In({"-exec", "-execdir", "-ok", "-okdir", "-delete", "-fprint", "-fprint0", "-fprintf",
            "-fls"},
           w[i].text)) {
      return Blocked("'find' actions that run commands, delete or write files are not allowed.");
    }
  }
  return std::nullopt;
}

Refusal Hostname(const Words& w) {
  static constexpr std::string_view kQueries[] = {
      "alias", "all-fqdns", "domain", "fqdn", "long",   "ip-address", "all-ip-addresses",
      "short", "yp",        "nis",    "help", "version"};
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    bool ok = false;
    if (t.starts_with("--") && t.size() > 2) {
      std::string_view name = t.substr(2);
      ok = std::any_of(std::begin(kQueries), std::end(kQueries),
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
  static const OptionSpec kDate[] = {
      {"date", 'd', R}, {"file", 'f', R},      {"reference", 'r', R},
      {"set", 's', R},  {"rfc-3339", '\0', R}, {"iso-8601", 'I', O},
  };
  auto found = ReadSmallTool(w, kDate);
  if (!found) return OptionsRefusal("date", found.error());
  if (Has(*found, "file")) return NamesFromFile("date", "-f, --file");
  bool sets = Has(*found, "set");
  for (size_t op : found->operands) sets = sets || !w[op].text.starts_with("+");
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
  static const OptionSpec kXargs[] = {
      {"arg-file", 'a', R},  {"delimiter", 'd', R}, {"", 'E', R},
      {"eof", 'e', O},       {"", 'I', R},          {"replace", 'i', O},
      {"", 'L', R},          {"max-lines", 'l', O}, {"max-args", 'n', R},
      {"max-procs", 'P', R}, {"max-chars", 's', R}, {"process-slot-var", '\0', R},
  };
  auto found = ReadSmallTool(w, kXargs);
  if (!found) return OptionsRefusal("xargs", found.error());
  if (Has(*found, "arg-file")) return NamesFromFile("xargs", "-a, --arg-file");
  if (!found->operands.empty()) return Blocked("'xargs' may not run a command.");
  return std::nullopt;
}

Refusal Sort(const Words& w) {
  static const OptionSpec kSort[] = {
      {"key", 'k', R},
      {"field-separator", 't', R},
      {"output", 'o', R},
      {"temporary-directory", 'T', R},
      {"buffer-size", 'S', R},
      {"parallel", '\0', R},
      {"files0-from", '\0', R},
      {"compress-program", '\0', R},
      {"batch-size", '\0', R},
      {"sort", '\0', R},
      {"random-source", '\0', R},
  };
  auto found = ReadSmallTool(w, kSort);
  if (!found) return OptionsRefusal("sort", found.error());
  if (Has(*found, "files0-from")) return NamesFromFile("sort", "--files0-from");
  // A temporary folder outlives a killed sort with its spill files in it.
  if (HasAny(*found, {"output", "compress-program", "temporary-directory"})) {
    return Blocked(
        "'sort' may not write to a file, choose a temporary folder or run a compression "
        "program.");
  }
  return std::nullopt;
}

Refusal Uniq(const Words& w) {
  static const OptionSpec kUniq[] = {
      {"skip-fields", 'f', R},   {"skip-chars", 's', R}, {"check-chars", 'w', R},
      {"all-repeated", '\0', O}, {"group", '\0', O},
  };
  auto found = ReadSmallTool(w, kUniq);
  if (!found) return OptionsRefusal("uniq", found.error());
  if (found->operands.size() > 1) {
    return Blocked("'uniq' may read one file but not write an output file.");
  }
  return std::nullopt;
}

// grep skips devices, FIFOs and sockets it meets while recursing unless told
// to read them (-D read), and such a read of /dev never ends.
Refusal Grep(const Words& w) {
  static const OptionSpec kGrep[] = {
      {"regexp", 'e', R},           {"file", 'f', R},
      {"max-count", 'm', R},        {"after-context", 'A', R},
      {"before-context", 'B', R},   {"context", 'C', R},
      {"directories", 'd', R},      {"devices", 'D', R},
      {"label", '\0', R},           {"binary-files", '\0', R},
      {"color", '\0', O},           {"colour", '\0', O},
      {"include", '\0', R},         {"exclude", '\0', R},
      {"exclude-from", '\0', R},    {"exclude-dir", '\0', R},
      {"group-separator", '\0', R},
  };
  auto found = ReadSmallTool(w, kGrep);
  if (!found) return OptionsRefusal("grep", found.error());
  if (HasAny(*found, {"file", "exclude-from"})) return NamesFromFile("grep", "-f, --exclude-from");
  if (Has(*found, "devices")) {
    return Blocked("'grep' may not read devices, FIFOs or sockets (-D, --devices).");
  }
  return std::nullopt;
}

Refusal Tee(const Words& w) {
  auto found = ReadSmallTool(w, {});
  if (!found) return OptionsRefusal("tee", found.error());
  if (!found->operands.empty()) return Blocked("'tee' may not write to files.");
  return std::nullopt;
}

// ps's BSD options (words without a dash) print every process's
// environment with 'e'; the options that take the next word as their value
// are skipped so that a user or command name is not read as options.
Refusal Ps(const Words& w) {
  constexpr std::string_view kDashValue = "CGUgpqstuoOkDFN";
  constexpr std::string_view kBsdValue = "oOpqtUkN";
  // The format key "environ" prints the same, in any option that takes a format.
  for (size_t i = 1; i < w.size(); ++i) {
    if (core::ToLowerASCII(w[i].text).find("environ") != std::string::npos) {
      return Blocked(
          "'ps' may not print the environment of other processes (the e option, the environ "
          "format).");
    }
  }
  for (size_t i = 1; i < w.size(); ++i) {
    std::string_view t = w[i].text;
    if (t.starts_with("--")) {
      if (t.find('=') == std::string_view::npos &&
          In({"--sort", "--format", "--pid", "--ppid", "--user", "--User", "--group", "--Group",
              "--tty", "--sid", "--cols", "--columns", "--rows", "--lines", "--width",
              "--quick-pid"},
             t)) {
        ++i;
      }
      continue;
    }
    bool dash = t.starts_with('-');
    std::string_view letters = dash ? t.substr(1) : t;
    if (!dash && letters.find('e') != std::string_view::npos) {
      return Blocked("'ps e' prints the environment of other processes; leave out the e option.");
    }
    std::string_view takes = dash ? kDashValue : kBsdValue;
    if (!letters.empty() && takes.find(letters.back()) != std::string_view::npos) ++i;
  }
  return std::nullopt;
}

Refusal Top(const Words& w) {
  static const OptionSpec kTop[] = {
      {"", 'd', R}, {"", 'n', R}, {"", 'o', R}, {"", 'p', R}, {"", 'u', R},
      {"", 'U', R}, {"", 'E', R}, {"", 'w', O}, {"", 'e', O},
  };
  auto found = ReadSmallTool(w, kTop, OptionSyntax::kPosix);
  if (!found) return OptionsRefusal("top", found.error());
  // top's ENVIRON field shows other processes' variables.
  for (const auto& word : w) {
    if (core::ToLowerASCII(word.text).find("environ") != std::string::npos) {
      return Blocked("'top' may not show the environment of other processes.");
    }
  }
  const FoundOption* count = Find(*found, "n");
  if (!HasLetter(*found, 'b') || count == nullptr || !count->has_value) {
    return Blocked("'top' must run in batch mode with an iteration count, as in 'top -b -n 1'.");
  }
  return std::nullopt;
}

Refusal Free(const Words& w) {
  static const OptionSpec kFree[] = {{"seconds", 's', R}, {"count", 'c', R}};
  auto found = ReadSmallTool(w, kFree);
  if (!found) return OptionsRefusal("free", found.error());
  if (HasAny(*found, {"seconds", "count"})) {
    return Blocked("'free' may not repeat; run it once without -s or -c.");
  }
  return std::nullopt;
}

// du and wc read the names of the files to count from --files0-from, and du
// its exclusion patterns from -X.
Refusal Counter(const Words& w, std::string_view tool) {
  static const OptionSpec kCounter[] = {
      {"files0-from", '\0', R}, {"exclude-from", 'X', R}, {"exclude", '\0', R},
      {"max-depth", 'd', R},    {"block-size", 'B', R},   {"threshold", 't', R},
      {"time", '\0', O},        {"time-style", '\0', R},
  };
  auto found = ReadSmallTool(w, kCounter);
  if (!found) return OptionsRefusal(tool, found.error());
  if (Has(*found, "files0-from") || (tool == "du" && Has(*found, "exclude-from"))) {
    return NamesFromFile(tool, tool == "du" ? "--files0-from, -X" : "--files0-from");
  }
  return std::nullopt;
}

Refusal Du(const Words& w) {
  return Counter(w, "du");
}

Refusal Wc(const Words& w) {
  return Counter(w, "wc");
}

}  // namespace dozurazi::policy
