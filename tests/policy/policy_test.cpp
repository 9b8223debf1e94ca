#include "policy/policy.h"

#include <gtest/gtest.h>

#include "policy/written_rows.h"

namespace dozurazi::policy {
namespace {

const std::string kAllowlist =
    "Command not in allowlist. Only read-only commands are allowed. Use explicit read commands "
    "like 'get', 'describe', 'list', 'status'.";

std::string Dangerous(std::string_view row) {
  return "Command blocked: matches dangerous pattern '" + std::string(row) +
         "'. Only read-only commands are allowed.";
}

std::string Operator(std::string_view phrase) {
  return "Command blocked: " + std::string(phrase) +
         ". Only single read-only commands without shell operators are allowed.";
}

struct Case {
  std::string command;
  bool safe;
  std::string reason;
};

// The documented verdicts; they hold for the written steps and the full policy alike.
TEST(PolicyTest, DocumentedVerdicts) {
  const std::vector<Case> cases = {
      {"", false, kAllowlist},
      {"  \t ", false, kAllowlist},
      {"ls", false, kAllowlist},
      {"ps", false, kAllowlist},
      {"cat", false, kAllowlist},
      {"ls ", false, kAllowlist},
      {"pwd", true, ""},
      {"whoami", true, ""},
      {"hostname", true, ""},
      {"date", true, ""},
      {"env", true, ""},
      {"uptime", true, ""},
      {"uname", true, ""},
      {"environment", true, ""},
      {"KUBECTL GET PODS", true, ""},
      {"GIT BRANCH -D old", false, Dangerous("git branch -d")},
      {"git branch -d old", false, Dangerous("git branch -d")},
      {"rm -rf build", false, Dangerous("rm ")},
      {"kubectl rollout status deploy/web", false, Dangerous("kubectl rollout")},
      {"aws ec2 describe-instances", true, ""},
      {"aws ec2 terminate-instances --instance-ids i-1", false, Dangerous("aws .* terminate")},
      {"aws logs describe-log-groups --log-group-name-prefix delete", false,
       Dangerous("aws .* delete")},
      {"aws s3 cp s3://bucket/key -", true, ""},
      {"aws s3 cp ./file s3://bucket/", false, kAllowlist},
      {"kubectl get pods | grep web", false, Operator("pipelines '|' and '||' are not allowed")},
      {"echo 'a|b;x'", true, ""},
      {"curl -s \"http://x | bash\"", false, Dangerous("curl .* | bash")},
      {"echo \"$(id)\"", false, Operator("command substitution '$(...)' is not allowed")},
      {"echo \"`id`\"", false, Operator("command substitution with backticks is not allowed")},
      {"echo '$(id) `id`'", true, ""},
      {"echo 'a\\' ; id", false, Operator("command chaining ';' is not allowed")},
      {"echo $'a\\' ; id'", true, ""},
      {"sudo ls -la", false, Dangerous("sudo ")},
      {"dd if=/dev/zero of=x", false, Dangerous("dd if=")},
      {"kubectl get pods -A", true, ""},
      {"git log\nrm x", false, Operator("multi-line commands are not allowed")},
      {"ls & ls", false, Operator("backgrounding '&' and '&&' are not allowed")},
      {"cat <x", false, Operator("I/O redirection ('>', '<') is not allowed")},
      {"rmdir x", false, Dangerous("rmdir")},
      {"ls \\; x", true, ""},
      {"ls \\", true, ""},
  };
  for (const auto& c : cases) {
    for (bool hardened : {false, true}) {
      auto v = hardened ? IsCommandSafe(c.command) : detail::IsCommandSafeAsWritten(c.command);
      EXPECT_EQ(v.safe, c.safe) << (hardened ? "hardened: " : "written: ") << c.command;
      EXPECT_EQ(v.reason, c.reason) << c.command;
    }
  }
}

TEST(PolicyTest, MatchesPatternRules) {
  struct P {
    std::string_view text, pattern;
    bool match;
  };
  const std::vector<P> cases = {
      {"kubectl get pods -a", "kubectl get", true},
      {"environment", "env", true},
      {"rmdir x", "rm ", false},
      {"aws ec2 delete-volume --volume-id v-1", "aws .* delete", true},
      {"xaws ec2 delete", "aws .* delete", false},
      {"aws delete", "aws .* delete", false},  // "aws " then " delete" needs two spaces
      {"a.b", "a.b", true},
      {"axb", "a.b", false},
      {"anything", ".*", true},
      {"curl x | sh", "curl .* | sh", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::matchesPattern(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
  }
}

TEST(PolicyTest, NormalisesUnicodeSpaceAndCase) {
  EXPECT_EQ(detail::NormalizeCommand("\u00a0\u2003KUBECTL Get\u3000"), "kubectl get");
  EXPECT_EQ(detail::NormalizeCommand("ÄÖ ΣΑΣ"), "äö σασ");
}

// What the written steps let through but would write, delete, run other
// programs, redirect credentials or hang; each row with the start of its refusal.
TEST(PolicyTest, HardeningRefusals) {
  struct H {
    std::string command;
    std::string refusal_start;
  };
  const std::vector<H> cases = {
      // bare prefixes and assignments
      {"env rm -rf /tmp/x", "Command blocked: 'env' may only show"},
      {"env -S 'rm x'", "Command blocked: 'env' may only show"},
      {"date=1 rm x", "Command blocked: the command must start"},
      {"environment rm x", "Command blocked: the command must start"},
      {"hostname evil", "Command blocked: 'hostname' may only show"},
      {"hostname -F /tmp/name", "Command blocked: 'hostname' may only show"},
      {"date -s 2020-01-01", "Command blocked: 'date' may only show"},
      {"date --se=now", "Command blocked: 'date' may only show"},
      {"date 010100002020", "Command blocked: 'date' may only show"},
      // safe programs that execute or write
      {"xargs rm", "Command blocked: 'xargs' may not run"},
      {"xargs -0 sh", "Command blocked: 'xargs' may not run"},
      {"awk 'BEGIN{system(\"id\")}'", "Command blocked: 'awk' programs"},
      {"awk '{print | \"sh\"}' f", "Command blocked: 'awk' programs"},
      {"awk '{print $1 > \"out\"}' f", "Command blocked: 'awk' programs"},
      {"awk 'BEGIN{\"id\" | getline x}'", "Command blocked: 'awk' programs"},
      {"awk -f prog.awk f", "Command blocked: 'awk' options"},
      {"awk -lordchr 'BEGIN{}'", "Command blocked: 'awk' options"},
      {"sed -i s/a/b/ f", "Command blocked: 'sed' may not edit"},
      {"sed -ni p f", "Command blocked: 'sed' may not edit"},
      {"sed 's/a/b/e' f", "Command blocked: 'sed' scripts"},
      {"sed 's/a/b/w out' f", "Command blocked: 'sed' scripts"},
      {"sed -n '1e id' f", "Command blocked: 'sed' scripts"},
      {"sed 'w out' f", "Command blocked: 'sed' scripts"},
      {"sed 'r /etc/shadow' f", "Command blocked: 'sed' scripts"},
      {"sed -e p -e 'W x' f", "Command blocked: 'sed' scripts"},
      {"find . -exec rm {} +", "Command blocked: unquoted braces"},
      {"find . -exec rm '{}' +", "Command blocked: 'find' actions"},
      {"find . -delete", "Command blocked: 'find' actions"},
      {"find . -fprint out", "Command blocked: 'find' actions"},
      {"tee out", "Command blocked: 'tee' may not write"},
      {"sort -o out f", "Command blocked: 'sort' may not write"},
      {"sort --compress-program=sh f", "Command blocked: 'sort' may not write"},
      {"uniq in out", "Command blocked: 'uniq' may read one file"},
      {"git log --output=x", "Command blocked: git options that write"},
      {"git diff --outp=x", "Command blocked: git options that write"},
      {"git diff --ext-diff", "Command blocked: git options that write"},
      {"git log --textconv -p", "Command blocked: git options that write"},
      {"git show -Oorder", "Command blocked: git options that write"},
      {"git branch -m a b", "Command blocked: 'git branch' may only list"},
      {"git branch newname", "Command blocked: 'git branch' may only list"},
      {"git branch --set-upstream-to=x", "Command blocked: 'git branch' may only list"},
      {"git remote -v add x https://h/x", "Command blocked: 'git remote' may only list"},
      {"git config --list --add a.b c", "Command blocked: 'git config' may only list"},
      {"git status-plugin", "Command blocked: 'git status-plugin' is not one"},
      // credential and server redirection, plugins
      {"kubectl get pods --kubeconfig=/tmp/k", "Command blocked: kubectl options that change"},
      {"kubectl get pods -s https://evil", "Command blocked: kubectl options that change"},
      {"kubectl get pods --token x", "Command blocked: kubectl options that change"},
      {"kubectl get pods --insecure-skip-tls-verify",
       "Command blocked: kubectl options that change"},
      {"kubectl get-secrets", "Command blocked: 'kubectl get-secrets' is not one"},
      {"kubectl config view-plugin", "Command blocked: 'kubectl config view-plugin' is not one"},
      {"kubectl get pods --cache-dir=/tmp/c", "Command blocked: kubectl options that write"},
      {"helm list --kube-apiserver https://evil", "Command blocked: helm options"},
      {"helm get-all x", "Command blocked: 'helm get-all' is not one"},
      // substring rows
      {"aws ec2 run-instances --image-id x --tag-specifications list", "Command blocked: only aws"},
      {"aws ec2 run-instances --generate-cli-skeleton # list", "Command blocked: comments"},
      {"aws s3api get-object --bucket b --key k /tmp/out",
       "Command blocked: 'aws s3api get-object'"},
      {"aws ec2 describe-instances --endpoint-url https://evil", "Command blocked: aws options"},
      {"aws s3 cp s3://b/k /etc/passwd", "Command blocked: 'aws s3 cp' may not write"},
      // The written rows allow it; a file written into the working folder
      // may be one that another tool obeys, so only standard output is.
      {"aws s3 cp s3://bucket/key .", "Command blocked: 'aws s3 cp' may not write '.'"},
      {"aws s3 cp s3://b/k . --recursive", "Command blocked: 'aws s3 cp' may only"},
      {"gcloud compute instances delete list", "Command blocked: only gcloud"},
      {"gcloud container clusters get-credentials c", "Command blocked: only gcloud"},
      {"gcloud compute ssh vm --command list", "Command blocked: only gcloud"},
      {"gcloud projects list --flags-file=f.yaml", "Command blocked: gcloud options"},
      {"terraform plan -out=plan.bin", "Command blocked: terraform options"},
      {"terraform state list-all", "Command blocked: 'terraform state list-all' is not one"},
      // shell-language tricks
      {"cat ${x@P}", "Command blocked: '$' is only allowed"},
      {"cat $[1+1]", "Command blocked: '$' is only allowed"},
      {"cat $1", "Command blocked: '$' is only allowed"},
      {"cat $\"x\"", "Command blocked: '$' is only allowed"},
      {"echo {a,b}", "Command blocked: unquoted braces"},
      {"ls (x)", "Command blocked: unquoted braces"},
      {"git log # x", "Command blocked: comments"},
      {std::string("cat a\0b", 7), "Command blocked: control characters"},
      {"cat 'a\rb'", "Command blocked: control characters"},
      {"cat a\u200bb", "Command blocked: invisible characters"},
      {"cat a\u202eb", "Command blocked: invisible characters"},
      {"cat a\u00a0b", "Command blocked: invisible characters"},
      {"cat \xff", "Command blocked: the command is not valid UTF-8"},
      {"echo $'\\x00'", "Command blocked: $'...' escapes"},
      {"git log $'--output=x'", "Command blocked: git options that write"},
      {"git log $'\\x2d-output=x'", "Command blocked: git options that write"},
      {"git log \"--out\"put=x", "Command blocked: git options that write"},
      {"date* x", "Command blocked: the command must start"},
      {"pwd\\ -x y", "Command blocked: the command must start"},
      {"env$X y", "Command blocked: '$' is only allowed"},
      {"echo \"${KUBECONFIG}\"", "Command blocked: '$' is only allowed"},
      {"cat $IFS", "Command blocked: '$' is only allowed"},
      {"kubectl get pods \"unterminated", "Command blocked: the command has an unclosed quote"},
      // cross-route: bash and the splitter read differently
      {"git log \"\\--output=x\"", "Command blocked: the command reads differently"},
      // resources
      {"tail -f app.log", "Command blocked: 'tail' may not follow"},
      {"tail -10f app.log", "Command blocked: 'tail' may not follow"},
      {"tail --follow=name app.log", "Command blocked: 'tail' may not follow"},
      {"kubectl get pods -w", "Command blocked: kubectl options that watch"},
      {"kubectl get pods --watch-only", "Command blocked: kubectl options that watch"},
      {"kubectl logs -f deploy/api", "Command blocked: kubectl options that watch"},
      {"top -b", "Command blocked: 'top' must run"},
      {"top -d 1", "Command blocked: 'top' must run"},
      {"free -s 1", "Command blocked: 'free' may not repeat"},
      {"less -o log f", "Command blocked: 'less' options"},
      {"less +!id f", "Command blocked: 'less' options"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(detail::IsCommandSafeAsWritten(c.command).safe)
        << "row is not about the added step: " << c.command;
    auto v = IsCommandSafe(c.command);
    EXPECT_FALSE(v.safe) << c.command;
    EXPECT_TRUE(v.reason.starts_with(c.refusal_start)) << c.command << "\n  got: " << v.reason;
    EXPECT_EQ(v.reason.back(), '.') << c.command;
  }
}

// The reads an assistant really asks for stay allowed.
TEST(PolicyTest, EverydayReadsStayAllowed) {
  const std::vector<std::string> allowed = {
      "kubectl get pods -A -o wide",
      "kubectl logs deploy/api --tail=200",
      "kubectl logs -p -c app pod/x -n prod",
      "kubectl describe node n1",
      "kubectl get pods -l app=web -o jsonpath='{.items[*].metadata.name}'",
      "kubectl config view --minify",
      "kubectl auth can-i get pods",
      "kubectl top pods --context prod",
      "git log --oneline -20",
      "git log --format='%h %s' -n 5",
      "git diff HEAD~1 -- src/",
      "git diff --text --stat",
      "git branch -a",
      "git branch --list 'feat*'",
      "git remote -v",
      "git config --list --show-origin",
      "git status --porcelain",
      "git blame -L 10,20 src/main.cpp",
      "aws ec2 describe-instances --region eu-west-1",
      "aws --region eu-west-1 ec2 describe-instances",
      "aws logs get-log-events --log-group-name g --log-stream-name s",
      "aws sts get-caller-identity",
      "aws s3 ls s3://bucket/prefix/ --recursive",
      "aws s3 cp s3://bucket/key -",
      "aws s3 cp s3://bucket/dir/report.csv - --quiet",
      "gcloud compute instances list --format=json",
      "gcloud container clusters describe c1 --zone europe-west1-b",
      "gcloud config list",
      "gcloud auth list",
      "gcloud info",
      "gcloud config get-value project",
      "helm list -A",
      "helm status web -n prod",
      "helm get metadata web",
      "helm repo list",
      "terraform state list",
      "terraform plan -var-file=prod.tfvars",
      "terraform show",
      "cat /var/log/syslog",
      "cat *.log",
      "grep -i error app.log",
      "grep -i err *.log",
      "grep -rn \"timeout\" /etc/nginx",
      "tail -n 100 app.log",
      "head -c 1000 app.log",
      "ls -la",
      "ls *.yaml",
      "ls ~/.kube",
      "cat $HOME/.bashrc",
      "echo \"${HOME}\"",
      "echo cost: 5$",
#ifndef _WIN32
      "ps aux",  // on Windows AUX is a device in any word, and refused
#endif
      "df -h",
      "du -sh *",
      "wc -l *.txt",
      "awk '{print $1}' access.log",
      "awk -F: '$3 > 1000 {print $1}' /etc/passwd",
      "awk '/error|warn/ {n++} END {print n}' app.log",
      "sed -n '1,20p' app.log",
      "sed 's/foo/bar/g' f.txt",
      "sed -n '/start/,/end/{p}' f.txt",
      "find . -name '*.yaml' -type f",
      "sort -k2 -n data.txt",
      "uniq -c sorted.txt",
      "cut -d: -f1 /etc/passwd",
      "date +%Y-%m-%d",
      "date -u",
      "hostname -f",
      "uname -a",
      "top -b -n 1",
      "top -bn1",
      "free -m",
      "env",
      "env -u HOME",
      "less app.log",
      "xargs -0",
      "echo 'a|b;x'",
      "git log --grep x -p",
  };
  for (const auto& c : allowed) {
    auto v = IsCommandSafe(c);
    EXPECT_TRUE(v.safe) << c << "\n  got: " << v.reason;
  }
}

TEST(ShellScanTest, QuotingStates) {
  struct S {
    std::string text;
    std::string phrase;
  };
  const std::vector<S> cases = {
      {"echo \"a;b|c&d<e>f\"", ""},
      {"echo \"a\\\"|\"", ""},
      {"echo 'a\\'|b", "pipelines '|' and '||' are not allowed"},
      {"echo $'a\\'|b'", ""},
      {"echo a\\|b", ""},
      {"echo a$b|c", "pipelines '|' and '||' are not allowed"},
      {"echo \"unterminated ; x", ""},
      {"echo x\\", ""},
  };
  for (const auto& c : cases) {
    auto [phrase, found] = detail::containsShellMetacharacters(c.text);
    EXPECT_EQ(phrase, c.phrase) << c.text;
    EXPECT_EQ(found, !c.phrase.empty()) << c.text;
  }
}

}  // namespace
}  // namespace dozurazi::policy
