// git: the read sub-commands and their exact options. git accepts any
// unambiguous prefix of a long option, so a word is only allowed when it is
// exactly an option of the table below; a prefix of an option that writes or
// runs a helper is refused with that reason.
#include <algorithm>
#include <map>

#include "policy/programs/common.h"
#include "policy/programs/option_table.h"

namespace dozurazi::policy {
namespace {

constexpr auto R = OptionValue::kRequired;
constexpr auto N = OptionValue::kNone;
constexpr auto O = OptionValue::kOptional;
constexpr auto F = OptionValue::kFollowing;

// Options that write a file or run a helper program; listed so that the
// refusal can say why, and so that their prefixes are recognised.
const OptionSpec kWriting[] = {
    {"output", '\0', R},
    {"ext-diff", '\0', N},
    {"textconv", '\0', N},
    {"open-files-in-pager", 'O', R},
};

const OptionSpec kDiff[] = {
    {"patch", 'p', N},
    {"", 'u', N},
    {"no-patch", 's', N},
    {"unified", 'U', O},
    {"function-context", 'W', N},
    {"no-function-context", '\0', N},
    {"raw", '\0', N},
    {"patch-with-raw", '\0', N},
    {"patch-with-stat", '\0', N},
    {"numstat", '\0', N},
    {"shortstat", '\0', N},
    {"dirstat", 'X', O},
    {"cumulative", '\0', N},
    {"dirstat-by-file", '\0', O},
    {"check", '\0', N},
    {"summary", '\0', N},
    {"name-only", '\0', N},
    {"name-status", '\0', N},
    {"stat", '\0', O},
    {"stat-width", '\0', R},
    {"stat-name-width", '\0', R},
    {"stat-graph-width", '\0', R},
    {"stat-count", '\0', R},
    {"compact-summary", '\0', N},
    {"binary", '\0', N},
    {"full-index", '\0', N},
    {"color", '\0', O},
    {"no-color", '\0', N},
    {"ws-error-highlight", '\0', R},
    {"abbrev", '\0', O},
    {"no-abbrev", '\0', N},
    {"src-prefix", '\0', R},
    {"dst-prefix", '\0', R},
    {"line-prefix", '\0', R},
    {"no-prefix", '\0', N},
    {"inter-hunk-context", '\0', R},
    {"break-rewrites", 'B', O},
    {"find-renames", 'M', O},
    {"irreversible-delete", 'D', N},
    {"find-copies", 'C', O},
    {"find-copies-harder", '\0', N},
    {"no-renames", '\0', N},
    {"rename-empty", '\0', N},
    {"no-rename-empty", '\0', N},
    {"", 'l', R},
    {"minimal", '\0', N},
    {"ignore-all-space", 'w', N},
    {"ignore-space-change", 'b', N},
    {"ignore-space-at-eol", '\0', N},
    {"ignore-cr-at-eol", '\0', N},
    {"ignore-blank-lines", '\0', N},
    {"ignore-matching-lines", 'I', R},
    {"indent-heuristic", '\0', N},
    {"no-indent-heuristic", '\0', N},
    {"patience", '\0', N},
    {"histogram", '\0', N},
    {"diff-algorithm", '\0', R},
    {"anchored", '\0', R},
    {"word-diff", '\0', O},
    {"word-diff-regex", '\0', R},
    {"color-words", '\0', O},
    {"color-moved", '\0', O},
    {"no-color-moved", '\0', N},
    {"color-moved-ws", '\0', R},
    {"relative", '\0', O},
    {"no-relative", '\0', N},
    {"text", 'a', N},
    {"exit-code", '\0', N},
    {"quiet", '\0', N},
    {"ignore-submodules", '\0', O},
    {"submodule", '\0', O},
    {"pickaxe-all", '\0', N},
    {"pickaxe-regex", '\0', N},
    {"", 'S', R},
    {"", 'G', R},
    {"find-object", '\0', R},
    {"diff-filter", '\0', R},
    {"rotate-to", '\0', R},
    {"skip-to", '\0', R},
    {"", 'R', N},
    {"", 'z', N},
    {"no-ext-diff", '\0', N},
    {"no-textconv", '\0', N},
};

const OptionSpec kDiffOnly[] = {
    {"cached", '\0', N}, {"staged", '\0', N}, {"merge-base", '\0', N}, {"no-index", '\0', N},
    {"ours", '\0', N},   {"theirs", '\0', N}, {"base", '\0', N},
};

// Commit limiting and formatting of log and show; "-20" reads as the digit
// switches 2 and 0, which git takes as a count.
const OptionSpec kLog[] = {
    {"oneline", '\0', N},
    {"pretty", '\0', O},
    {"format", '\0', O},
    {"abbrev-commit", '\0', N},
    {"no-abbrev-commit", '\0', N},
    {"decorate", '\0', O},
    {"no-decorate", '\0', N},
    {"decorate-refs", '\0', R},
    {"decorate-refs-exclude", '\0', R},
    {"clear-decorations", '\0', N},
    {"source", '\0', N},
    {"use-mailmap", '\0', N},
    {"mailmap", '\0', N},
    {"no-mailmap", '\0', N},
    {"graph", '\0', N},
    {"all", '\0', N},
    {"branches", '\0', O},
    {"tags", '\0', O},
    {"remotes", '\0', O},
    {"glob", '\0', O},
    {"exclude", '\0', O},
    {"author", '\0', R},
    {"committer", '\0', R},
    {"grep", '\0', R},
    {"all-match", '\0', N},
    {"invert-grep", '\0', N},
    {"regexp-ignore-case", 'i', N},
    {"extended-regexp", 'E', N},
    {"fixed-strings", 'F', N},
    {"perl-regexp", 'P', N},
    {"basic-regexp", '\0', N},
    {"max-count", 'n', R},
    {"skip", '\0', R},
    {"since", '\0', R},
    {"after", '\0', R},
    {"until", '\0', R},
    {"before", '\0', R},
    {"since-as-filter", '\0', R},
    {"merges", '\0', N},
    {"no-merges", '\0', N},
    {"min-parents", '\0', O},
    {"max-parents", '\0', O},
    {"first-parent", '\0', N},
    {"not", '\0', N},
    {"reverse", '\0', N},
    {"date", '\0', R},
    {"relative-date", '\0', N},
    {"parents", '\0', N},
    {"children", '\0', N},
    {"left-right", '\0', N},
    {"cherry-pick", '\0', N},
    {"cherry-mark", '\0', N},
    {"cherry", '\0', N},
    {"topo-order", '\0', N},
    {"date-order", '\0', N},
    {"author-date-order", '\0', N},
    {"no-walk", '\0', O},
    {"do-walk", '\0', N},
    {"boundary", '\0', N},
    {"simplify-by-decoration", '\0', N},
    {"full-history", '\0', N},
    {"dense", '\0', N},
    {"sparse", '\0', N},
    {"simplify-merges", '\0', N},
    {"ancestry-path", '\0', O},
    {"log-size", '\0', N},
    {"", 'L', R},
    {"notes", '\0', O},
    {"no-notes", '\0', N},
    {"show-notes", '\0', O},
    {"expand-tabs", '\0', O},
    {"no-expand-tabs", '\0', N},
    {"encoding", '\0', O},
    {"show-pulls", '\0', N},
    {"walk-reflogs", 'g', N},
    {"merge", '\0', N},
    {"follow", '\0', N},
    {"no-follow", '\0', N},
    {"", 'm', N},
    {"", 'c', N},
    {"cc", '\0', N},
    {"dd", '\0', N},
    {"diff-merges", '\0', R},
    {"no-diff-merges", '\0', N},
    {"remerge-diff", '\0', N},
    {"combined-all-paths", '\0', N},
    {"full-diff", '\0', N},
    {"", 't', N},
    {"", 'r', N},
    {"", '0', N},
    {"", '1', N},
    {"", '2', N},
    {"", '3', N},
    {"", '4', N},
    {"", '5', N},
    {"", '6', N},
    {"", '7', N},
    {"", '8', N},
    {"", '9', N},
};

const OptionSpec kStatus[] = {
    {"short", 's', N},
    {"branch", 'b', N},
    {"no-branch", '\0', N},
    {"porcelain", '\0', O},
    {"long", '\0', N},
    {"verbose", 'v', N},
    {"show-stash", '\0', N},
    {"ahead-behind", '\0', N},
    {"no-ahead-behind", '\0', N},
    {"null", 'z', N},
    {"untracked-files", 'u', O},
    {"ignored", '\0', O},
    {"ignore-submodules", '\0', O},
    {"column", '\0', O},
    {"no-column", '\0', N},
    {"no-renames", '\0', N},
    {"find-renames", 'M', O},
    {"renames", '\0', N},
};

const OptionSpec kLsFiles[] = {
    {"cached", 'c', N},
    {"deleted", 'd', N},
    {"modified", 'm', N},
    {"others", 'o', N},
    {"ignored", 'i', N},
    {"stage", 's', N},
    {"killed", 'k', N},
    {"unmerged", 'u', N},
    {"", 't', N},
    {"", 'v', N},
    {"", 'f', N},
    {"", 'z', N},
    {"directory", '\0', N},
    {"no-empty-directory", '\0', N},
    {"empty-directory", '\0', N},
    {"eol", '\0', N},
    {"resolve-undo", '\0', N},
    {"exclude", 'x', R},
    {"exclude-standard", '\0', N},
    {"full-name", '\0', N},
    {"recurse-submodules", '\0', N},
    {"error-unmatch", '\0', N},
    {"with-tree", '\0', R},
    {"abbrev", '\0', O},
    {"debug", '\0', N},
    {"deduplicate", '\0', N},
    {"sparse", '\0', N},
    {"format", '\0', R},
};

const OptionSpec kBlame[] = {
    {"", 'L', R},
    {"", 'l', N},
    {"", 't', N},
    {"", 'b', N},
    {"", 'c', N},
    {"", 's', N},
    {"", 'w', N},
    {"root", '\0', N},
    {"show-stats", '\0', N},
    {"score-debug", '\0', N},
    {"show-name", 'f', N},
    {"show-number", 'n', N},
    {"porcelain", 'p', N},
    {"line-porcelain", '\0', N},
    {"show-email", 'e', N},
    {"ignore-rev", '\0', R},
    {"color-lines", '\0', N},
    {"color-by-age", '\0', N},
    {"minimal", '\0', N},
    {"contents", '\0', R},
    {"abbrev", '\0', O},
    {"incremental", '\0', N},
    {"reverse", '\0', N},
    {"first-parent", '\0', N},
    {"date", '\0', R},
    {"encoding", '\0', O},
    {"", 'M', O},
    {"", 'C', O},
};

const OptionSpec kRevParse[] = {
    {"abbrev-ref", '\0', O},
    {"symbolic", '\0', N},
    {"symbolic-full-name", '\0', N},
    {"short", '\0', O},
    {"verify", '\0', N},
    {"quiet", 'q', N},
    {"show-toplevel", '\0', N},
    {"show-prefix", '\0', N},
    {"show-cdup", '\0', N},
    {"git-dir", '\0', N},
    {"absolute-git-dir", '\0', N},
    {"git-common-dir", '\0', N},
    {"is-inside-work-tree", '\0', N},
    {"is-inside-git-dir", '\0', N},
    {"is-bare-repository", '\0', N},
    {"is-shallow-repository", '\0', N},
    {"show-superproject-working-tree", '\0', N},
    {"show-object-format", '\0', O},
    {"show-ref-format", '\0', N},
    {"all", '\0', N},
    {"branches", '\0', O},
    {"tags", '\0', O},
    {"remotes", '\0', O},
    {"glob", '\0', O},
    {"exclude", '\0', O},
    {"since", '\0', O},
    {"after", '\0', O},
    {"until", '\0', O},
    {"before", '\0', O},
    {"default", '\0', R},
    {"revs-only", '\0', N},
    {"no-revs", '\0', N},
    {"flags", '\0', N},
    {"no-flags", '\0', N},
    {"sq", '\0', N},
    {"not", '\0', N},
    {"path-format", '\0', O},
    {"git-path", '\0', R},
    {"local-env-vars", '\0', N},
};

const OptionSpec kDescribe[] = {
    {"all", '\0', N},     {"tags", '\0', N},       {"contains", '\0', N},
    {"abbrev", '\0', O},  {"candidates", '\0', O}, {"exact-match", '\0', N},
    {"debug", '\0', N},   {"long", '\0', N},       {"match", '\0', R},
    {"exclude", '\0', R}, {"always", '\0', N},     {"first-parent", '\0', N},
    {"dirty", '\0', O},   {"broken", '\0', O},
};

// The listing options of 'git tag'; those that create, delete or verify a
// tag are not here.
const OptionSpec kTagList[] = {
    {"list", 'l', N},         {"", 'n', O},
    {"sort", '\0', R},        {"contains", '\0', F},
    {"no-contains", '\0', F}, {"merged", '\0', F},
    {"no-merged", '\0', F},   {"points-at", '\0', F},
    {"column", '\0', O},      {"no-column", '\0', N},
    {"format", '\0', R},      {"color", '\0', O},
    {"ignore-case", 'i', N},  {"omit-empty", '\0', N},
};

const OptionSpec kShortlog[] = {
    {"numbered", 'n', N},  {"summary", 's', N}, {"email", 'e', N},
    {"committer", 'c', N}, {"group", '\0', R},  {"", 'w', O},
};

const OptionSpec kGrep[] = {
    {"ignore-case", 'i', N},
    {"", 'I', N},
    {"max-depth", '\0', R},
    {"recursive", 'r', N},
    {"no-recursive", '\0', N},
    {"word-regexp", 'w', N},
    {"invert-match", 'v', N},
    {"", 'h', N},
    {"", 'H', N},
    {"full-name", '\0', N},
    {"extended-regexp", 'E', N},
    {"basic-regexp", 'G', N},
    {"fixed-strings", 'F', N},
    {"perl-regexp", 'P', N},
    {"line-number", 'n', N},
    {"column", '\0', N},
    {"files-with-matches", 'l', N},
    {"name-only", '\0', N},
    {"files-without-match", 'L', N},
    {"null", 'z', N},
    {"only-matching", 'o', N},
    {"count", 'c', N},
    {"color", '\0', O},
    {"no-color", '\0', N},
    {"break", '\0', N},
    {"heading", '\0', N},
    {"show-function", 'p', N},
    {"after-context", 'A', R},
    {"before-context", 'B', R},
    {"context", 'C', R},
    {"function-context", 'W', N},
    {"max-count", 'm', R},
    {"threads", '\0', R},
    {"", 'e', R},
    {"and", '\0', N},
    {"or", '\0', N},
    {"not", '\0', N},
    {"all-match", '\0', N},
    {"quiet", 'q', N},
    {"cached", '\0', N},
    {"untracked", '\0', N},
    {"exclude-standard", '\0', N},
    {"no-exclude-standard", '\0', N},
    {"recurse-submodules", '\0', N},
    {"text", 'a', N},
    {"no-textconv", '\0', N},
};

const OptionSpec kVersion[] = {{"build-options", '\0', N}};

const std::map<std::string, OptionTables, std::less<>>& Tables() {
  static const auto* tables = new std::map<std::string, OptionTables, std::less<>>{
      {"diff", {kDiff, kDiffOnly, kWriting}},
      {"log", {kLog, kDiff, kWriting}},
      {"show", {kLog, kDiff, kWriting}},
      {"status", {kStatus}},
      {"ls-files", {kLsFiles}},
      {"blame", {kBlame, kWriting}},
      {"rev-parse", {kRevParse}},
      {"describe", {kDescribe}},
      {"tag", {kTagList}},
      {"shortlog", {kShortlog, kLog}},
      {"reflog", {kLog}},
      {"stash list", {kLog}},
      {"grep", {kGrep, kWriting}},
      {"version", {kVersion}},
  };
  return *tables;
}

Refusal WritingOption() {
  return Blocked(
      "git options that write files or run helper programs (--output, --ext-diff, "
      "--textconv, -O) are not allowed.");
}

// A long option word that git would expand to one of kWriting.
bool AbbreviatesWritingOption(std::string_view word) {
  if (!word.starts_with("--") || word.size() < 3) return false;
  std::string_view name = word.substr(2, word.find('=') - 2);
  return std::any_of(std::begin(kWriting), std::end(kWriting),
                     [&](const OptionSpec& s) { return s.name.starts_with(name); });
}

// Whether `text` at `at`, after any of the characters in `skip`, starts with
// `name`.
bool NameAfter(std::string_view text, size_t at, std::string_view skip, std::string_view name) {
  while (at < text.size() && skip.find(text[at]) != std::string_view::npos) ++at;
  return text.substr(at).starts_with(name);
}

// Format placeholders that verify a signature, which starts gpg or
// ssh-keygen: %G? %GS %GK ... in log formats, also behind the modifiers git
// reads between '%' and the letter (%+GG, %-G?, '% GK'), and %(signature...)
// in ref formats, also dereferenced or padded (%(*signature), %( signature)).
bool FormatRunsHelper(std::string_view format) {
  for (size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', at + 1)) {
    if (NameAfter(format, at + 1, "+- ", "G")) return true;
    if (at + 1 < format.size() && format[at + 1] == '(' &&
        NameAfter(format, at + 2, " *", "signature")) {
      return true;
    }
  }
  return false;
}

// A ref sort key that names the signature atom verifies it too, whatever
// its order or dereference marks (-signature, *signature:key).
bool SortRunsHelper(std::string_view key) {
  return NameAfter(key, 0, "-* ", "signature");
}

Refusal HelperProgram() {
  return Blocked(
      "git options and format placeholders that verify signatures start gpg or ssh-keygen "
      "(--show-signature, %G..., %(signature)) and are not allowed.");
}

// The listing options of 'git branch'; the ones that take a commit default
// to HEAD when nothing follows.
const OptionSpec kBranch[] = {
    {"all", 'a', N},          {"remotes", 'r', N},       {"verbose", 'v', N},
    {"list", 'l', N},         {"show-current", '\0', N}, {"contains", '\0', F},
    {"no-contains", '\0', F}, {"merged", '\0', F},       {"no-merged", '\0', F},
    {"points-at", '\0', R},   {"format", '\0', R},       {"sort", '\0', R},
    {"color", '\0', O},       {"no-color", '\0', N},     {"column", '\0', O},
    {"no-column", '\0', N},   {"ignore-case", 'i', N},   {"abbrev", '\0', O},
    {"no-abbrev", '\0', N},   {"quiet", 'q', N},         {"omit-empty", '\0', N},
};

Refusal GitBranch(const Words& w) {
  auto found = ReadExactOptions(w, 2, {kBranch}, OptionSyntax::kPosix);
  if (found) {
    for (const auto& o : found->options) {
      if (o.name == "format" && FormatRunsHelper(o.value)) return HelperProgram();
      if (o.name == "sort" && SortRunsHelper(o.value)) return HelperProgram();
    }
  }
  bool listing = found && (Has(*found, "list") || found->operands.empty());
  if (!listing) {
    return Blocked(
        "'git branch' may only list branches; creating, renaming, copying, "
        "deleting or changing upstreams is not allowed.");
  }
  return std::nullopt;
}

Refusal GitRemote(const Words& w) {
  for (size_t i = 2; i < w.size(); ++i) {
    if (w[i].text != "-v" && w[i].text != "--verbose") {
      return Blocked("'git remote' may only list remotes (git remote -v).");
    }
  }
  return std::nullopt;
}

Refusal GitConfig(const Words& w) {
  static const std::initializer_list<std::string_view> kListing = {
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

// The log options that print a commit's diff; the listing commands (reflog,
// shortlog, stash list) only list, so no diff driver runs for them.
bool PrintsDiff(std::string_view name) {
  return In({"m", "c", "cc", "dd", "remerge-diff", "diff-merges", "full-diff", "t", "r", "p", "u",
             "patch"},
            name);
}

// What follows 'git reflog' or 'git tag' beyond the listing itself.
Refusal ListingOnly(std::string_view sub, const Words& w, const ReadOptions& found) {
  if (sub == "reflog") {
    if (In({"expire", "delete", "drop"}, WordAt(w, 2))) {
      return Blocked("'git reflog' may only show the reflog, not expire or delete entries.");
    }
  }
  if (sub == "tag" && !Has(found, "list")) {
    return Blocked("'git tag' may only list tags, as in 'git tag --list'.");
  }
  if (In({"reflog", "shortlog", "stash list"}, sub)) {
    for (const auto& o : found.options) {
      if (PrintsDiff(o.name)) {
        return Blocked("'git " + std::string(sub) + "' may only list; ask 'git log -p' for diffs.");
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Refusal Git(const Words& w) {
  std::string sub = WordAt(w, 1);
  if (sub == "--version" && w.size() == 2) return std::nullopt;
  if (sub == "branch") return GitBranch(w);
  if (sub == "remote") return GitRemote(w);
  if (sub == "config") return GitConfig(w);
  size_t start = 2;
  if (sub == "stash") {
    sub += " " + WordAt(w, 2);
    start = 3;
  }
  if (w.size() > 2 && std::string_view(w[1].text) == "grep" && In({"-f", "--file"}, WordAt(w, 2))) {
    return Blocked("'git grep -f' reads its patterns from a file; give them with -e.");
  }
  auto it = Tables().find(sub);
  if (it == Tables().end()) return NotReadOnlySubcommand("git", sub);
  if (std::any_of(w.begin() + 2, w.end(), [](const ReadWord& word) {
        std::string_view t = word.text;
        return t == "--show-signature" || (t.starts_with("--") && t.size() > 6 &&
                                           std::string_view("--show-signature").starts_with(t));
      })) {
    return HelperProgram();
  }
  auto found = ReadExactOptions(w, start, it->second, OptionSyntax::kPosix);
  if (!found) {
    bool writing = std::any_of(w.begin() + 2, w.end(), [](const ReadWord& word) {
      return AbbreviatesWritingOption(word.text);
    });
    return writing ? WritingOption() : RefusedOption("git", sub, found.error());
  }
  for (const auto& o : found->options) {
    bool listed = std::any_of(std::begin(kWriting), std::end(kWriting),
                              [&](const OptionSpec& s) { return &s == o.known; });
    if (listed) return WritingOption();
    // shortlog's --group=format:... is a log format as well.
    if (In({"format", "pretty", "group"}, o.name) && FormatRunsHelper(o.value)) {
      return HelperProgram();
    }
    if (o.name == "sort" && SortRunsHelper(o.value)) return HelperProgram();
  }
  return ListingOnly(sub, w, *found);
}

}  // namespace dozurazi::policy
