// The per-program option tables and rules, judged through the whole policy:
// every option must be one the program knows, prefixes of refused options
// are refused where the program expands them, and the everyday reads stay
// allowed, also by the real programs' own option parsers where installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "policy/policy.h"
#include "policy/programs/generated/aws_model.h"

namespace dozurazi::policy {
namespace {
namespace fs = std::filesystem;

struct Row {
  std::string command;
  std::string refusal_start;  // empty: allowed
};

void ExpectVerdicts(const std::vector<Row>& rows) {
  for (const auto& r : rows) {
    auto v = IsCommandSafe(r.command);
    if (r.refusal_start.empty()) {
      EXPECT_TRUE(v.safe) << r.command << "\n  got: " << v.reason;
      continue;
    }
    EXPECT_FALSE(v.safe) << r.command;
    EXPECT_TRUE(v.reason.starts_with("Command blocked: " + r.refusal_start))
        << r.command << "\n  got: " << v.reason;
    EXPECT_TRUE(v.reason.ends_with(".")) << r.command << "\n  got: " << v.reason;
  }
}

const std::string kNotAllowed = "the option '";

TEST(ProgramRulesTest, KubectlOptionsAreExact) {
  ExpectVerdicts({
      {"kubectl get pods -A -o wide", ""},
      {"kubectl get pods -nprod", ""},
      {"kubectl get pods -n=prod -owide", ""},
      {"kubectl logs deploy/api --since=10m", ""},
      {"kubectl top pods -n x", ""},
      {"kubectl top node", ""},
      {"kubectl config view --flatten", ""},
      {"kubectl get --raw /api/v1/namespaces/x/pods?limit=5", ""},
      {"kubectl get --raw /healthz", ""},
      {"kubectl get pods --namesp=x", kNotAllowed + "--namesp' is not allowed for 'kubectl get'"},
      {"kubectl get pods --bogus", kNotAllowed + "--bogus' is not allowed"},
      {"kubectl get pods -Z", kNotAllowed + "-Z' is not allowed"},
      {"kubectl get pods -n", "the option '-n' lacks its value"},
      {"kubectl get pods -n --server=https://h", "the value '--server=https://h' of '-n' looks"},
      {"kubectl get pods --kuberc /tmp/k", kNotAllowed + "--kuberc'"},
      {"kubectl get pods -shttps://evil", "kubectl options that change"},
      {"kubectl get pods -s=https://evil", "kubectl options that change"},
      {"kubectl get pods -Aw", "kubectl options that watch"},
      {"kubectl get pods --watch=false", "kubectl options that watch"},
      {"kubectl get pods --output-watch-events", "kubectl options that watch"},
      {"kubectl logs -pf pod/x", "kubectl options that watch"},
      {"kubectl logs pod/x --insecure-skip-tls-verify-backend", "kubectl options that change"},
      {"kubectl get -f https://evil/x.yaml", "kubectl may read manifests"},
      {"kubectl get -k ./overlay", "kubectl may read manifests"},
      {"kubectl config view --raw", "'kubectl config view --raw'"},
      {"kubectl config view --flatten --raw", "'kubectl config view --raw'"},
      {"kubectl cluster-info dump", "'kubectl cluster-info dump' is not one"},
      {"kubectl top pod-plugin", "'kubectl top pod-plugin' is not one"},
      {"kubectl get pods --as=system:admin", "kubectl options that act as another user"},
      {"kubectl get pods --as-group system:masters", "kubectl options that act as another"},
      {"kubectl get secrets -n x", ""},
      {"kubectl get secret/db -o name", ""},
      {"kubectl describe secret db", ""},
      {"kubectl get pods/secrets -o yaml", ""},
      {"kubectl get secrets -o yaml", "'kubectl get' may list Secrets by name"},
      {"kubectl get Secret/db -ojsonpath='{.data}'", "'kubectl get' may list Secrets by name"},
      {"kubectl get pods,secrets -o json", "'kubectl get' may list Secrets by name"},
      {"kubectl get secrets.v1. -o go-template --template x", "'kubectl get' may list Secrets"},
      {"kubectl get --raw /api/v1/namespaces/x/secrets", "'kubectl get' may list Secrets"},
  });
}

TEST(ProgramRulesTest, KubectlRawPathsOnlyReadAndEnd) {
  for (std::string path :
       {"/api/v1/pods?watch=true", "/api/v1/pods?limit=1&watch=1", "/api/v1/watch/pods",
        "/api/v1/namespaces/x/pods/p/log?follow=true", "/api/v1/namespaces/x/pods/p/exec",
        "/api/v1/namespaces/x/pods/p/attach", "/api/v1/namespaces/x/pods/p/portforward",
        "/api/v1/namespaces/x/services/s:80/proxy/", "/api/v1/nodes/n/proxy/metrics",
        "/api/v1/nodes/n/PROXY", "/api/v1/%70roxy", "/api/v1/../v1/nodes/n/proxy", "//evil",
        "https://evil/", "/api/v1/pods?allowWatchBookmarks=true",
        "/api/v1/pods?timeoutSeconds=9"}) {
    auto v = IsCommandSafe("kubectl get --raw '" + path + "'");
    EXPECT_FALSE(v.safe) << path;
    EXPECT_TRUE(v.reason.starts_with("Command blocked: 'kubectl get --raw'")) << v.reason;
  }
}

TEST(ProgramRulesTest, HelmGitTerraformOptionsAreExact) {
  ExpectVerdicts({
      {"helm list -A", ""},
      {"helm status r -n ns", ""},
      {"helm get metadata r", ""},
      {"helm get values r -a -o json --revision 3", "'helm get values' prints the release's"},
      {"helm history r --max 5", ""},
      {"helm list --bogus", kNotAllowed + "--bogus' is not allowed for 'helm list'"},
      {"helm list --kube-apiserv=https://evil", kNotAllowed + "--kube-apiserv'"},
      {"helm status r --kube-token t", "helm options"},
      {"helm list --kube-as-user admin", "helm options"},
      {"helm show values chart --pass-credentials", "helm options"},
      {"helm search hub x --endpoint https://evil", "helm options"},
      {"helm showx values c", "'helm showx' is not one"},
      {"git log --oneline -20", ""},
      {"git diff HEAD~1 -- src/", ""},
      {"git show --stat HEAD", ""},
      {"git log -p -S needle --since=2.weeks", ""},
      {"git log -Sfoo -Gbar --author alice", ""},
      {"git diff --no-ext-diff --no-textconv --stat=80", ""},
      {"git status -uno --porcelain=v2", ""},
      {"git blame -L 1,5 -w f.c", ""},
      {"git ls-files -co --exclude-standard", ""},
      {"git diff -- --output=x", ""},
      {"git log --outpu=x", "git options that write"},
      {"git log --ext", "git options that write"},
      {"git log --textc", "git options that write"},
      {"git diff -pO/tmp/order", "git options that write"},
      {"git log --encoding --output=x", "git options that write"},
      {"git log --author --output=x", "git options that write"},
      {"git log --author -x", "the value '-x' of '--author' looks like an option"},
      {"git log --exec=sh", kNotAllowed + "--exec' is not allowed for 'git log'"},
      {"git log --no-notes=x --bogus", kNotAllowed + "--bogus'"},
      {"git log --form=%h", kNotAllowed + "--form'"},
      {"git status --ignored=matching -x", kNotAllowed + "-x'"},
      {"git logx", "'git logx' is not one"},
      {"terraform show", ""},
      {"terraform state list", ""},
      {"terraform plan", ""},
      {"terraform plan -var 'a=b' -refresh=false --lock=false -target=aws_instance.x", ""},
      {"terraform state show -state=t.tfstate aws_instance.x", ""},
      {"terraform output", ""},
      {"terraform output db_password", "'terraform output' may only list"},
      {"terraform output -raw x", "'terraform output' may only list"},
      {"terraform output --json", "'terraform output' may only list"},
      {"terraform plan -out=p", "terraform options that write"},
      {"terraform plan --out p", "terraform options that write"},
      {"terraform plan -generate-config-out=x.tf", "terraform options that write"},
      {"terraform plan -bogus", kNotAllowed + "-bogus' is not allowed for 'terraform plan'"},
      {"terraform state list x -out=y", kNotAllowed + "-out=y' after an operand"},
      {"terraform showx", "'terraform showx' is not one"},
  });
}

TEST(ProgramRulesTest, GCloudPathsAndGlobalFlags) {
  ExpectVerdicts({
      {"gcloud compute instances list --format=json", ""},
      {"gcloud config list", ""},
      {"gcloud container clusters describe c --zone z", ""},
      {"gcloud --project p compute instances list", ""},
      {"gcloud compute --verbosity info instances list --limit 5", ""},
      {"gcloud compute --verbosity debug instances list --limit 5", "'gcloud --verbosity=debug'"},
      {"gcloud --trace-token list compute instances list", ""},
      {"gcloud --trace-token list compute instances delete vm1", "only gcloud commands"},
      {"gcloud --http-timeout 5 list compute instances delete vm1", "gcloud options that read"},
      {"gcloud --authority-selector x compute instances list", "gcloud options that read"},
      {"gcloud --universe-domain evil.example compute instances list", "gcloud options that read"},
      {"gcloud compute instances list --flags-fi=f.yaml", "gcloud options that read"},
      {"gcloud compute instances list --log-h", "gcloud options that read"},
      {"gcloud projects list --impersonate-service-account=sa", "gcloud options that read"},
      {"gcloud compute instances list --access-token=x", "gcloud options that read"},
      {"gcloud alpha compute instances list", "gcloud alpha, beta"},
      {"gcloud beta container clusters list", "gcloud alpha, beta"},
      {"gcloud scheduler jobs run list", "only gcloud commands"},
      {"gcloud compute instances delete list", "only gcloud commands"},
      {"gcloud container clusters get-credentials c", "only gcloud commands"},
      {"gcloud compute instances list --bogus",
       kNotAllowed + "--bogus' is not allowed for 'gcloud compute instances list'"},
      {"gcloud compute --zone z instances list", kNotAllowed + "--zone'"},
      {"gcloud compute instances list -q", kNotAllowed + "-q'"},
      {"gcloud compute instances list --format", "the option '--format' lacks its value"},
  });
}

TEST(ProgramRulesTest, AwsOperationsAndOptionsFromTheModel) {
  ExpectVerdicts({
      {"aws ec2 describe-instances --filters Name=instance-state-name,Values=running "
       "--region eu-west-1",
       ""},
      {"aws ec2 describe-instances --instance-ids i-1 i-2 --no-dry-run", ""},
      {"aws logs get-log-events --log-group-name g --log-stream-name s", ""},
      {"aws sts get-caller-identity", ""},
      {"aws s3 ls s3://b/", ""},
      {"aws s3 ls s3://b/ --recursive --human-readable --summarize", ""},
      {"aws --region=eu-west-1 --output json sts get-caller-identity", ""},
      {"aws sqs get-queue-attributes --queue-url https://sqs.eu-west-1.amazonaws.com/1/q", ""},
      {"aws configure list", ""},
      {"aws configure get region", ""},
      {"aws ec2 describe-instances --e https://evil", "aws options that change"},
      {"aws ec2 describe-instances --d", "aws options that change"},
      {"aws ec2 describe-instances --no-verify", "aws options that change"},
      {"aws ec2 describe-instances --ca=x", "aws options that change"},
      {"aws ec2 describe-instances --v2", "aws options that change"},
      {"aws ec2 describe-instances --bogus",
       kNotAllowed + "--bogus' is not allowed for 'aws ec2 describe-instances'"},
      {"aws ec2 describe-instances --filter x", kNotAllowed + "--filter'"},
      {"aws ec2 describe-instances -d", "the option '-d' is not allowed for aws"},
      {"aws ec2 describe-instances extra", "'aws ec2 describe-instances' takes no operand"},
      {"aws ec2 describe-instances --filters file://f.json", "aws parameter values"},
      {"aws ec2 describe-instances --filters=fileb:///etc/x", "aws parameter values"},
      {"aws ec2 describe-instances --filters https://evil/x", "aws parameter values"},
      {"aws ec2 describe-instances --cli-input-json '{}'", kNotAllowed + "--cli-input-json'"},
      {"aws sts get-session-token", "'aws sts get-session-token' returns credentials"},
      {"aws sts get-federation-token --name x", "'aws sts get-federation-token' returns"},
      {"aws ecr get-login-password", "'aws ecr get-login-password' returns"},
      {"aws ecr get-authorization-token", "'aws ecr get-authorization-token' returns"},
      {"aws eks get-token --cluster-name c", "'aws eks get-token' returns"},
      {"aws redshift get-cluster-credentials --auto-create", "'aws redshift get-cluster"},
      {"aws cognito-identity get-id --identity-pool-id x", "'aws cognito-identity get-id' creates"},
      {"aws sso get-role-credentials", "'aws sso get-role-credentials' returns"},
      {"aws codeartifact get-authorization-token --domain d", "'aws codeartifact get-author"},
      {"aws secretsmanager get-secret-value --secret-id s", "'aws secretsmanager get-secret"},
      {"aws codeartifact get-package-version-asset --domain d", "'aws codeartifact get-package"},
      {"aws omics get-read-set --id x", "'aws omics get-read-set' writes a local file"},
      {"aws medical-imaging get-image-frame", "'aws medical-imaging get-image-frame' writes"},
      {"aws medialive describe-input-device-thumbnail", "'aws medialive describe-input-device"},
      {"aws s3api get-object --bucket b --key k out", "'aws s3api get-object' writes"},
      {"aws lambda get-function --function-name f",
       "'aws lambda get-function' returns a presigned"},
      {"aws ecr get-download-url-for-layer --layer-digest d",
       "'aws ecr get-download-url-for-layer' "
       "returns a presigned URL"},
      {"aws glue get-connection --name c", "'aws glue get-connection' returns credentials"},
      {"aws cognito-idp get-user-attribute-verification-code --attribute-name email",
       "'aws cognito-idp get-user-attribute-verification-code' sends something"},
      {"aws wafv2 get-decrypted-api-key --api-key k",
       "'aws wafv2 get-decrypted-api-key' is documented"},
      {"aws ec2 run-instances --image-id x list", "only aws operations"},
      {"aws ec2 describe-nothing", "only aws operations"},
      {"aws configure get aws_secret_access_key", "'aws configure get' of secret keys"},
      {"aws configure get default.aws_session_token", "'aws configure get' of secret keys"},
      {"aws configure get profile.x.sso_access_token", "'aws configure get' of secret keys"},
      {"aws configure get", "'aws configure' may only"},
      {"aws configure get-credentials", "'aws configure' may only"},
  });
}

// Runs in a fresh working folder: the destination rules look at what exists.
class S3CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("s3_copy_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    std::ofstream("existing.txt") << "x";
    fs::create_symlink("missing-target", "dangling");
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
};

// Standard output only: any name written into a folder may be one that a
// build tool, a compose file, a task runner or a version manager obeys.
TEST_F(S3CopyTest, OnlyStandardOutput) {
  const std::string kOnlyDash = "'aws s3 cp' may not write";
  ExpectVerdicts({
      {"aws s3 cp s3://bucket/key -", ""},
      {"aws s3 cp s3://bucket/dir/report.csv - --quiet", ""},
      {"aws s3 cp s3://bucket/key .", kOnlyDash},
      {"aws s3 cp s3://bucket/dir/report.csv .", kOnlyDash},
      {"aws s3 cp s3://bucket/key new.txt --quiet", kOnlyDash},
      {"aws s3 cp s3://bucket/key existing.txt", kOnlyDash},
      {"aws s3 cp s3://bucket/key .bashrc", kOnlyDash},
      {"aws s3 cp s3://bucket/key ..", kOnlyDash},
      {"aws s3 cp s3://bucket/key sub/", kOnlyDash},
      {"aws s3 cp s3://bucket/key /etc/passwd", kOnlyDash},
      {"aws s3 cp s3://bucket/key compose.override.yaml", kOnlyDash},
      {"aws s3 cp s3://bucket/dir/ -", "'aws s3 cp' may only copy one"},
      {"aws s3 cp s3://bucket -", "'aws s3 cp' may only copy one"},
      {"aws s3 cp s3://bucket/key - --recursive", "'aws s3 cp' may only copy one"},
      {"aws s3 cp s3://bucket/key - --include '*'", "'aws s3 cp' may only copy one"},
      {"aws s3 cp s3://bucket/key - --sse-c-key fileb://k", "'aws s3 cp' may only copy one"},
      {"aws s3 cp s3://b/k a b", "'aws s3 cp' may only copy one"},
  });
  // The refusal says how to read the object instead.
  EXPECT_EQ(IsCommandSafe("aws s3 cp s3://b/d/k .").reason,
            "Command blocked: 'aws s3 cp' may not write '.': it may only copy to standard "
            "output, as in 'aws s3 cp s3://b/d/k -'.");
}

TEST(ProgramRulesTest, AwkIsReadAsAwkReadsIt) {
  const std::string kAwk = "'awk' programs";
  ExpectVerdicts({
      {"awk 'BEGIN { x = /\"/ ; system(\"id\") ; y = /\"/ }'", kAwk},
      {"awk '{ if ($1 ~ /\"/) print; system(\"id\") }' f", kAwk},
      {"awk 'BEGIN { print /\"/ ; close(\"x\") }'", kAwk},
      {"awk '/\"/ { n++ } /\"/ { getline }' f", kAwk},
      {"awk 'function f() { return /\"/ } BEGIN { fflush(\"x\") }'", kAwk},
      {"awk '!/\"/, /\"/ { print > \"out\" }' f", kAwk},
      {"awk '{ print $1 | \"sh\" }' f", kAwk},
      {"awk '{ printf \"%s\", $1 > \"/dev/stderr\" }' f", kAwk},
      {"awk '{ print $1 >> \"log\" }' f", kAwk},
      {"awk '{ n++ / 2 }' f", kAwk},   // "++ /" is not read with certainty
      {"awk '{ x = $/a/ }' f", kAwk},  // nor is "$ /"
      {"awk '/[/]/' f", kAwk},         // "/" in a bracket: awks differ
      {"awk 'BEGIN { x = \"unclosed }'", kAwk},
      {"awk '@include \"x\"'", kAwk},
      {"awk '{ print $1 }' access.log", ""},
      {"awk -F: '$3 > 1000 {print $1}' /etc/passwd", ""},
      {"awk '/error|warn/ {n++} END {print n}' app.log", ""},
      {"awk '{ s += $2 / 1024 } END { printf \"%d\\n\", s / 2 }' f", ""},
      {"awk 'NR % 2 == 0 && /x/ || !/y/' f", ""},
      {"awk '{ print ($1 > 2) }' f", ""},
      {"awk '{ a[$1]++ } END { for (k in a) print k, a[k] }' f", ""},
  });
}

TEST(ProgramRulesTest, SedAndSortScriptsAndOptions) {
  const std::string kScript = "'sed' scripts";
  const std::string kInPlace = "'sed' may not edit";
  ExpectVerdicts({
      {"sed -n '1,20p' app.log", ""},
      {"sed -s -n '$p' a b", ""},
      {"sed -z 's|a|b|g' f", ""},
      {"sed -E 's,x+,y,2' f", ""},
      {"sed -n '\\%start%,\\%end%p' f", ""},
      {"sed --in-pl s/a/b/ f", kInPlace},
      {"sed --in-place=.bak s/a/b/ f", kInPlace},
      {"sed -si s/a/b/ f", kInPlace},
      {"sed -i.bak s/a/b/ f", kInPlace},
      {"sed -Ei s/a/b/ f", kInPlace},
      {"sed --fi=script f", kInPlace},
      {"sed 's|a|b|w out' f", kScript},
      {"sed 's,a,b,e' f", kScript},
      {"sed 's#a#b#gw out' f", kScript},
      {"sed '\\%x%e id' f", kScript},
      {"sed '\\,x,W out' f", kScript},
      {"sed 'R /etc/shadow' f", kScript},
      {"sed '1!{e id' f", kScript},
      {"sed --expr='s/a/b/w x' f", kScript},
      {"sed -ne 's/a/b/w x' f", kScript},
      {"sort -k2 -n data.txt", ""},
      {"sort -T /tmp/x f", "'sort' may not write"},
      {"sort -S1M -T. f", "'sort' may not write"},
      {"sort --temporary-directory=/tmp f", "'sort' may not write"},
      {"sort --temp=/tmp f", "'sort' may not write"},
      {"sort --compress=gzip f", "'sort' may not write"},
  });
}

TEST(ProgramRulesTest, GeneratedAwsModelNamesItsVersion) {
  EXPECT_FALSE(aws_model::kBotocoreVersion.empty());
  auto holds = [](std::span<const std::string_view> chunks, std::string_view line) {
    return std::any_of(chunks.begin(), chunks.end(),
                       [&](std::string_view c) { return c.find(line) != std::string_view::npos; });
  };
  EXPECT_TRUE(holds(aws_model::kReadOperations, "\nec2 describe-instances "));
  EXPECT_TRUE(holds(aws_model::kRefusedOperations, "\ns3api get-object file\n"));
}

// The rows of corpus/options.tsv through the policy; the corpus runner also
// runs them through the executor with stand-in programs.
TEST(ProgramRulesTest, OptionsCorpusVerdicts) {
  std::ifstream in(std::string(DOZURAZI_CORPUS_DIR) + "/options.tsv");
  ASSERT_TRUE(in) << "corpus/options.tsv is missing";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream fields(line);
    std::string verdict, tool, command;
    std::getline(fields, verdict, '\t');
    std::getline(fields, tool, '\t');
    std::getline(fields, command, '\t');
    for (auto [from, to] : {std::pair{"\\t", "\t"}, std::pair{"\\n", "\n"}}) {
      for (size_t at = command.find(from); at != std::string::npos; at = command.find(from, at)) {
        command.replace(at, 2, to);
        at += 1;
      }
    }
    auto v = IsCommandSafe(command);
    EXPECT_EQ(v.safe, verdict == "allowed") << command << "\n  got: " << v.reason;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

// The everyday reads the policy allows are accepted by the real programs'
// option parsers: with no credentials and no cluster they fail their
// request, not their flag parsing. Skipped for programs not installed.
TEST(ProgramRulesTest, RealProgramsParseTheAllowedReads) {
  struct Real {
    std::string command;
    std::vector<std::string> parse_errors;  // texts the program prints for bad options
  };
  const std::vector<std::string> kCobra = {"unknown flag", "unknown shorthand", "unknown command",
                                           "flag needs an argument", "invalid argument"};
  const std::vector<std::string> kArgparse = {"usage:", "Unknown options", "unrecognized",
                                              "Invalid choice", "expected one argument"};
  const std::vector<std::string> kGo = {"flag provided but not defined", "invalid value",
                                        "Too many command line arguments"};
  const std::vector<std::string> kGit = {"unknown option", "usage:", "unrecognized argument"};
  const std::vector<std::string> kHost = {"unrecognized option", "invalid option", "unknown option",
                                          "Unknown option",      "is unknown",     "Usage:"};
  const std::vector<Real> reals = {
      {"kubectl get pods -A -o wide", kCobra},
      {"kubectl get pods -nprod -owide --chunk-size=10", kCobra},
      {"kubectl logs deploy/api --since=10m", kCobra},
      {"kubectl logs deploy/api --tail=200", kCobra},
      {"kubectl describe node n1", kCobra},
      {"kubectl top pods -n x", kCobra},
      {"kubectl get --raw /api/v1/namespaces/x/pods?limit=5", kCobra},
      {"aws ec2 describe-instances --filters Name=instance-state-name,Values=running "
       "--region eu-west-1",
       kArgparse},
      {"aws logs get-log-events --log-group-name g --log-stream-name s --region eu-west-1",
       kArgparse},
      {"aws sts get-caller-identity --region eu-west-1", kArgparse},
      {"aws s3 ls s3://b/ --region eu-west-1", kArgparse},
      {"gcloud compute instances list --format=json", kArgparse},
      {"gcloud config list", kArgparse},
      {"gcloud container clusters describe c --zone z", kArgparse},
      {"gcloud --project p --verbosity error compute instances list --limit 5", kArgparse},
      {"terraform show", kGo},
      {"terraform state list", kGo},
      {"terraform plan -refresh=false -lock=false -input=false", kGo},
      {"git log --oneline -20", kGit},
      {"git diff HEAD~1 -- src/", kGit},
      {"git show --stat HEAD", kGit},
      {"git log -p -S needle --since=2.weeks --no-ext-diff", kGit},
      {"git --version", kGit},
      {"git rev-parse --abbrev-ref HEAD", kGit},
      {"git describe --tags --always", kGit},
      {"git tag --list --sort=-creatordate", kGit},
      {"git shortlog -sn HEAD", kGit},
      {"git reflog -n 5", kGit},
      {"git grep -n -i needle", kGit},
      {"git stash list", kGit},
      {"git branch --merged", kGit},
      {"kubectl config current-context", kCobra},
      {"kubectl config get-contexts", kCobra},
      {"kubectl get --raw /readyz?verbose", kCobra},
      {"helm version --short", kCobra},
      {"terraform -version", kGo},
      {"terraform validate -json", kGo},
      {"terraform providers", kGo},
      {"terraform fmt -check -diff", kGo},
      {"gcloud version", kArgparse},
      {"gcloud logging read severity=ERROR --limit=5", kArgparse},
      {"gcloud storage ls gs://b/", kArgparse},
      {"journalctl -n 5 --no-pager -o short", kHost},
      {"systemctl --version", kHost},
      {"ss -tln", kHost},
      {"ip -br a", kHost},
      {"ip route show", kHost},
      {"lsblk -J -o NAME,SIZE", kHost},
      {"stat -c %s .", kHost},
      {"getent hosts localhost", kHost},
      {"jq -n -c .", kHost},
      {"openssl version", kHost},
      {"docker ps -a --format '{{.Names}}'", kCobra},
  };
  fs::path home = fs::temp_directory_path() / ("real_programs_" + std::to_string(getpid()));
  fs::create_directories(home);
  // A repository with two commits, so that HEAD~1 exists.
  std::string repo = "cd '" + home.string() + "' && git init -q r && cd r && " +
                     "git -c user.name=t -c user.email=t@t commit -q --allow-empty -m a && " +
                     "git -c user.name=t -c user.email=t@t commit -q --allow-empty -m b";
  ASSERT_EQ(std::system(repo.c_str()), 0);
  for (const auto& r : reals) {
    ASSERT_TRUE(IsCommandSafe(r.command).safe) << r.command;
    std::string program = r.command.substr(0, r.command.find(' '));
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) {
      std::cout << "skipped (not installed): " << r.command << "\n";
      continue;
    }
    fs::path err = home / "stderr";
    std::string run = "cd '" + home.string() + "/r' && HOME='" + home.string() +
                      "' CLOUDSDK_CONFIG='" + home.string() +
                      "/gcloud' KUBECONFIG=/dev/null AWS_EC2_METADATA_DISABLED=true "
                      "AWS_PAGER= TF_INPUT=0 timeout 120 " +
                      r.command + " </dev/null >/dev/null 2>'" + err.string() + "'";
    int status = std::system(run.c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(WEXITSTATUS(status), 124) << "timed out: " << r.command;
    for (const auto& marker : r.parse_errors) {
      EXPECT_EQ(text.str().find(marker), std::string::npos)
          << r.command << " was refused by its own parser:\n"
          << text.str();
    }
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace dozurazi::policy
