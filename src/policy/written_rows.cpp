#include "policy/written_rows.h"

#include <utf8proc.h>

#include <algorithm>

#include "core/unicode_text.h"

namespace dozurazi::policy::detail {

const std::array<std::string_view, 64> kDangerousPatterns = {
    "kubectl delete",
    "kubectl drain",
    "kubectl cordon",
    "kubectl uncordon",
    "kubectl apply",
    "kubectl create",
    "kubectl patch",
    "kubectl edit",
    "kubectl scale",
    "kubectl rollout",
    "kubectl taint",
    "kubectl label",
    "kubectl annotate",
    "kubectl replace",
    "kubectl set",
    "aws .* delete",
    "aws .* terminate",
    "aws .* remove",
    "aws .* destroy",
    "aws .* create",
    "aws .* put",
    "aws .* update",
    "aws .* modify",
    "aws .* start",
    "aws .* stop",
    "aws .* reboot",
    "git push",
    "git commit",
    "git merge",
    "git rebase",
    "git reset",
    "git checkout -b",
    "git branch -d",
    "git branch -D",
    "git tag",
    "git stash drop",
    "git clean",
    "helm install",
    "helm upgrade",
    "helm delete",
    "helm uninstall",
    "helm rollback",
    "terraform apply",
    "terraform destroy",
    "terraform import",
    "rm ",
    "rm -",
    "rmdir",
    "mv ",
    "cp ",
    "chmod",
    "chown",
    "kill",
    "> ",
    ">> ",
    "| sudo",
    "sudo ",
    "dd if=",
    "mkfs",
    "fdisk",
    "curl .* | bash",
    "curl .* | sh",
    "wget .* | bash",
    "wget .* | sh",
};

const std::array<std::string_view, 79> kSafePatterns = {
    "kubectl get",
    "kubectl describe",
    "kubectl logs",
    "kubectl top",
    "kubectl explain",
    "kubectl api-resources",
    "kubectl api-versions",
    "kubectl cluster-info",
    "kubectl config view",
    "kubectl config get",
    "kubectl version",
    "kubectl auth can-i",
    "aws .* describe",
    "aws .* list",
    "aws .* get",
    "aws sts get-caller-identity",
    "aws s3 ls",
    "aws s3 cp s3://",
    "aws cloudwatch get-metric",
    "aws logs get-log",
    "aws logs describe",
    "git status",
    "git log",
    "git diff",
    "git show",
    "git branch",
    "git remote -v",
    "git config --list",
    "git ls-files",
    "git blame",
    "helm list",
    "helm status",
    "helm get",
    "helm history",
    "helm show",
    "helm search",
    "helm repo list",
    "terraform show",
    "terraform state list",
    "terraform state show",
    "terraform plan",
    "terraform output",
    "terraform version",
    "gcloud .* describe",
    "gcloud .* list",
    "gcloud .* get",
    "gcloud config list",
    "gcloud auth list",
    "gcloud info",
    "cat ",
    "head ",
    "tail ",
    "less ",
    "more ",
    "grep ",
    "awk ",
    "sed ",
    "find ",
    "ls ",
    "pwd",
    "whoami",
    "hostname",
    "date",
    "env",
    "echo ",
    "wc ",
    "sort ",
    "uniq ",
    "cut ",
    "tr ",
    "tee ",
    "xargs ",
    "ps ",
    "top ",
    "df ",
    "du ",
    "free ",
    "uptime",
    "uname",
};

const std::array<std::string_view, 42> kEverydayPatterns = {
    "kubectl config current-context",
    "git --version",
    "git version",
    "git rev-parse",
    "git describe",
    "git shortlog",
    "git reflog",
    "git grep",
    "git stash list",
    "helm version",
    "terraform validate",
    "terraform providers",
    "terraform fmt",
    "terraform -version",
    "terraform --version",
    "terraform -v",
    "gcloud version",
    "gcloud --version",
    "gcloud logging read",
    "gcloud storage ls",
    "gcloud app logs read",
    "gcloud functions logs read",
    "gcloud run jobs logs read",
    "gcloud run services logs read",
    "gcloud asset search-all-resources",
    "gcloud asset search-all-iam-policies",
    "journalctl",
    "systemctl",
    "ss",
    "netstat",
    "ip",
    "dig",
    "nslookup",
    "host",
    "lsblk",
    "stat",
    "getent",
    "jq",
    "yq",
    "docker",
    "crictl",
    "openssl",
};

// aws reads named with other verbs (logs filter-log-events, cloudtrail
// lookup-events, the batch-get- and search- operations), in
// the safe rows' own pattern form: the aws rules then hold every operation
// to the generated model, which lists only reads.
const std::array<std::string_view, 4> kAwsReadVerbPatterns = {"aws .* batch-get-", "aws .* filter-",
                                                              "aws .* lookup-", "aws .* search-"};

const std::array<std::string_view, 2> kListingForms = {"git tag --list", "git tag -l"};

namespace {

// One code point at `i`; an invalid byte reads as U+FFFD and advances by one.
utf8proc_int32_t Decode(std::string_view s, size_t& i) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) {
    i += 1;
    return 0xFFFD;
  }
  i += static_cast<size_t>(n);
  return cp;
}

void Encode(utf8proc_int32_t cp, std::string& out) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

std::string Lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) Encode(utf8proc_tolower(Decode(s, i)), out);
  return out;
}

// Rows are compared in lower case; lowering them once keeps a verdict cheap.
template <size_t N>
std::array<std::string, N> Lowered(const std::array<std::string_view, N>& rows) {
  std::array<std::string, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = Lower(rows[i]);
  return out;
}

// The rows are lower case already; the text is the normalised one.
bool MatchesWholeWords(std::string_view text, std::string_view row) {
  if (!text.starts_with(row)) return false;
  return text.size() == row.size() || text[row.size()] == ' ' || text[row.size()] == '\t';
}

std::string BlockedByOperator(const std::string& phrase) {
  return "Command blocked: " + phrase +
         ". Only single read-only commands without shell operators are allowed.";
}

}  // namespace

std::string NormalizeCommand(std::string_view command) {
  return Lower(core::TrimSpace(command));
}

std::pair<std::string, bool> containsShellMetacharacters(std::string_view text) {
  enum class Quote { kNone, kDouble, kSingle, kEscape };
  Quote state = Quote::kNone;
  auto found = [](const char* phrase) { return std::pair<std::string, bool>{phrase, true}; };
  auto next_is = [&](size_t i, char c) { return i + 1 < text.size() && text[i + 1] == c; };
  // Operators are ASCII, and a UTF-8 sequence has no ASCII bytes inside, so
  // walking bytes sees the same operators as walking code points; a backslash
  // skips one byte, and the rest of a multi-byte character is ordinary anyway.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (state) {
      case Quote::kNone:
        if (c == '"') {
          state = Quote::kDouble;
        } else if (c == '\'') {
          state = Quote::kSingle;
        } else if (c == '$' && next_is(i, '\'')) {
          state = Quote::kEscape;
          ++i;
        } else if (c == '$' && next_is(i, '(')) {
          return found("command substitution '$(...)' is not allowed");
        } else if (c == '\\') {
          ++i;
        } else if (c == '\n' || c == '\r') {
          return found("multi-line commands are not allowed");
        } else if (c == '&') {
          return found("backgrounding '&' and '&&' are not allowed");
        } else if (c == ';') {
          return found("command chaining ';' is not allowed");
        } else if (c == '<' || c == '>') {
          return found("I/O redirection ('>', '<') is not allowed");
        } else if (c == '`') {
          return found("command substitution with backticks is not allowed");
        } else if (c == '|') {
          return found("pipelines '|' and '||' are not allowed");
        }
        break;
      case Quote::kDouble:
        if (c == '"') {
          state = Quote::kNone;
        } else if (c == '\\') {
          ++i;
        } else if (c == '$' && next_is(i, '(')) {
          return found("command substitution '$(...)' is not allowed");
        } else if (c == '`') {
          return found("command substitution with backticks is not allowed");
        }
        break;
      case Quote::kSingle:
        if (c == '\'') state = Quote::kNone;
        break;
      case Quote::kEscape:
        if (c == '\\') {
          ++i;
        } else if (c == '\'') {
          state = Quote::kNone;
        }
        break;
    }
  }
  return {"", false};
}

bool matchesPattern(std::string_view text, std::string_view pattern) {
  constexpr std::string_view kAny = ".*";
  if (pattern.find(kAny) == std::string_view::npos) return text.starts_with(pattern);
  size_t cursor = 0;
  size_t index = 0;
  size_t start = 0;
  for (;;) {
    size_t end = pattern.find(kAny, start);
    std::string_view segment =
        pattern.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!segment.empty()) {
      size_t at = text.find(segment, cursor);
      if (at == std::string_view::npos) return false;
      if (index == 0 && at != 0) return false;
      cursor = at + segment.size();
    }
    if (end == std::string_view::npos) return true;
    start = end + kAny.size();
    ++index;
  }
}

SafetyVerdict IsCommandSafeAsWritten(std::string_view command) {
  std::string normalized = NormalizeCommand(command);
  if (auto [phrase, found] = containsShellMetacharacters(normalized); found) {
    return {false, BlockedByOperator(phrase)};
  }
  static const auto dangerous = Lowered(kDangerousPatterns);
  static const auto safe = Lowered(kSafePatterns);
  const std::string_view* listing =
      std::find_if(kListingForms.begin(), kListingForms.end(),
                   [&](std::string_view row) { return MatchesWholeWords(normalized, row); });
  for (size_t i = 0; i < dangerous.size(); ++i) {
    // A listing form passes the row of its own program ("git tag"), and only that row.
    if (listing != kListingForms.end() && listing->starts_with(dangerous[i])) continue;
    if (matchesPattern(normalized, dangerous[i])) {
      std::string_view row = kDangerousPatterns[i];
      return {false, "Command blocked: matches dangerous pattern '" + std::string(row) +
                         "'. Only read-only commands are allowed."};
    }
  }
  for (const auto& row : safe) {
    if (matchesPattern(normalized, row)) return {true, ""};
  }
  for (auto row : kAwsReadVerbPatterns) {
    if (matchesPattern(normalized, row)) return {true, ""};
  }
  if (listing != kListingForms.end()) return {true, ""};
  for (auto row : kEverydayPatterns) {
    if (MatchesWholeWords(normalized, row)) return {true, ""};
  }
  return {false,
          "Command not in allowlist. Only read-only commands are allowed. Use explicit read "
          "commands like 'get', 'describe', 'list', 'status'."};
}

}  // namespace dozurazi::policy::detail
