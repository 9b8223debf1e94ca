#include "executor/executor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "executor/child_environment.h"
#include "executor/command_output.h"

namespace dozurazi::executor {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A temporary folder of fake programs, each recording its name and arguments
// one per line in <name>.args.
class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("executor_test_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "empty");
    for (const char* name : {"kubectl", "git", "bash", "helm"}) {
      AddProgram(name, "printf '%s\\n' \"${0##*/}\" \"$@\" > " +
                           (dir_ / (std::string(name) + ".args")).string() + "\necho ran\n");
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  void AddProgram(const std::string& name, const std::string& body) {
    auto path = dir_ / "bin" / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
  }
  std::string Args(const std::string& name) { return ReadFile(dir_ / (name + ".args")); }
  std::string FakePath() { return (dir_ / "bin").string(); }
  Executor Fake(std::chrono::nanoseconds timeout = 60s) {
    ExecutorOptions o;
    o.search_path = FakePath();
    o.also_writable = {dir_.string()};  // the fakes record their arguments there
    return Executor(timeout, o);
  }
  Executor Real(std::chrono::nanoseconds timeout = 60s) {
    ExecutorOptions o;
    o.search_path = "/usr/bin:/bin";
    o.also_writable = {dir_.string()};
    return Executor(timeout, o);
  }

  fs::path dir_;
  static inline int counter_ = 0;
};

TEST_F(ExecutorTest, RoutesAndArgumentLists) {
  struct C {
    std::string tool_type, command, program, args;
  };
  const std::vector<C> cases = {
      {"kubectl", "kubectl get pods -n kube-system", "kubectl",
       "kubectl\nget\npods\n-n\nkube-system\n"},
      {"kubectl", "kubectl get 'a b' \"c\\\"d\"", "kubectl", "kubectl\nget\na b\nc\"d\n"},
      // bash runs the judged words as its positional parameters and never
      // reads the text again
      {"bash", "kubectl get pods", "bash", "bash\n-c\n\"$@\"\nbash\nkubectl\nget\npods\n"},
      {"aws_cli", "kubectl get pods", "bash", "bash\n-c\n\"$@\"\nbash\nkubectl\nget\npods\n"},
      {"", " kubectl get pods ", "bash", "bash\n-c\n\"$@\"\nbash\nkubectl\nget\npods\n"},
      {"Kubectl", "kubectl get 'a b'", "bash", "bash\n-c\n\"$@\"\nbash\nkubectl\nget\na b\n"},
      {"git", "git diff HEAD~1", "git", "git\ndiff\n--no-ext-diff\n--no-textconv\nHEAD~1\n"},
      {"git", "git status", "git", "git\nstatus\n"},
      // the diff helpers a repository configures are kept out on both routes
      {"git", "git blame a.txt", "git", "git\nblame\n--no-textconv\na.txt\n"},
      {"bash", "git log -1", "bash",
       "bash\n-c\n\"$@\"\nbash\ngit\nlog\n--no-ext-diff\n--no-textconv\n-1\n"},
  };
  auto exec = Fake();
  for (const auto& c : cases) {
    auto r = exec.ExecuteCommand(core::Context::Background(), c.command, c.tool_type);
    EXPECT_TRUE(r.Success()) << c.command << ": " << r.Error;
    EXPECT_EQ(r.Stdout, "ran\n");
    EXPECT_EQ(Args(c.program), c.args) << c.tool_type << " / " << c.command;
  }
}

TEST_F(ExecutorTest, RefusalsComeFirstAndRunNothing) {
  struct C {
    std::string tool_type, command, error;
  };
  const std::vector<C> cases = {
      {"kubectl", "get pods",
       "Command not in allowlist. Only read-only commands are allowed. Use explicit read "
       "commands like 'get', 'describe', 'list', 'status'."},
      {"kubectl", "kubectl get pods \"-n x",
       "parsing command: EOF found when expecting closing quote"},
      {"kubectl", "kubectl get pods\\", "parsing command: EOF found after escape character"},
      {"git", "grep -i x f", "Command blocked: a git command must start with 'git'."},
      {"kubectl", "git status", "Command blocked: a kubectl command must start with 'kubectl'."},
  };
  auto exec = Fake();
  for (const auto& c : cases) {
    auto r = exec.ExecuteCommand(core::Context::Background(), c.command, c.tool_type);
    EXPECT_EQ(r.ExitCode, 1) << c.command;
    EXPECT_EQ(r.Outcome, CommandOutcome::kRefused) << c.command;
    EXPECT_EQ(r.Error, c.error) << c.command;
    EXPECT_EQ(r.Combined(), c.error);
    EXPECT_FALSE(r.Success());
  }
  EXPECT_FALSE(fs::exists(dir_ / "kubectl.args"));
  EXPECT_FALSE(fs::exists(dir_ / "git.args"));
}

TEST_F(ExecutorTest, MissingProgram) {
  ExecutorOptions o;
  o.search_path = (dir_ / "empty").string();
  Executor exec(60s, o);
  auto r = exec.ExecuteCommand(core::Context::Background(), "kubectl get pods", "kubectl");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Error, "Tool not found: kubectl. Please install it first.");
  EXPECT_EQ(r.Outcome, CommandOutcome::kCouldNotRun);
  r = exec.ExecuteCommand(core::Context::Background(), "kubectl get pods", "bash");
  EXPECT_EQ(r.Error, "Tool not found: bash. Please install it first.");
}

TEST_F(ExecutorTest, ExitStatusAndCombined) {
  AddProgram("helm", "echo listing; echo warning >&2; exit 2\n");
  auto r = Fake().ExecuteCommand(core::Context::Background(), "helm list", "helm");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_TRUE(r.Error.empty());
  EXPECT_EQ(r.Outcome, CommandOutcome::kRan);
  EXPECT_FALSE(r.Success());
  EXPECT_EQ(r.Combined(), "listing\n\nwarning\n");

  r = Real().ExecuteCommand(core::Context::Background(), "echo hello", "bash");
  EXPECT_TRUE(r.Success());
  EXPECT_EQ(r.Combined(), "hello\n");
}

TEST_F(ExecutorTest, LongOutputIsCutAfterTheRun) {
  // /dev/zero may not be named in a command, so stand-ins produce the output.
  AddProgram("kubectl", "exec /usr/bin/head -c 2000000 /dev/zero\n");
  AddProgram("helm", "exec /usr/bin/head -c 1048576 /dev/zero\n");
  auto r = Fake().ExecuteCommand(core::Context::Background(), "kubectl get pods", "kubectl");
  ASSERT_TRUE(r.Success()) << r.Error;
  EXPECT_EQ(r.Stdout.size(), 1'048'592u);
  EXPECT_EQ(r.Stdout.substr(1'048'576), "\n... (truncated)");
  EXPECT_EQ(r.Stdout.substr(0, 1'048'576), std::string(1'048'576, '\0'));

  r = Fake().ExecuteCommand(core::Context::Background(), "helm list", "helm");
  EXPECT_EQ(r.Stdout.size(), 1'048'576u);
}

TEST_F(ExecutorTest, FloodIsStoppedAndSaysSo) {
  AddProgram("kubectl", "exec /bin/cat /dev/zero\n");
  ExecutorOptions o;
  o.search_path = FakePath();
  o.flood_limit = 8u << 20;
  auto r =
      Executor(60s, o).ExecuteCommand(core::Context::Background(), "kubectl get pods", "kubectl");
  EXPECT_EQ(r.ExitCode, -1);
  EXPECT_EQ(r.Error, "output exceeded 8 MiB; the command was stopped");
  EXPECT_EQ(r.Outcome, CommandOutcome::kRan);
  EXPECT_EQ(r.Combined(), r.Error);
  EXPECT_EQ(r.Stdout.size(), 1'048'592u);
  EXPECT_EQ(FloodError(256u << 20), "output exceeded 256 MiB; the command was stopped");
}

// The command's TMPDIR (and TMP, TEMP) is a fresh 0700 folder of its own,
// gone after the call however the command ended, even one it made hard to
// remove.
TEST_F(ExecutorTest, PrivateTemporaryFolderIsRemovedAfterEveryEnd) {
  auto seen = dir_ / "tmp.seen";
  AddProgram("kubectl", "echo \"$TMPDIR|$TMP|$TEMP|$(/usr/bin/stat -c %a \"$TMPDIR\")\" > " +
                            seen.string() +
                            "\n/bin/mkdir \"$TMPDIR/sub\"; echo x > \"$TMPDIR/sub/f\"; "
                            "/bin/chmod 0 \"$TMPDIR/sub\"\n"
                            "if [ \"$2\" = hang ]; then /bin/sleep 30; fi\n");
  struct Case {
    std::string command;
    std::chrono::nanoseconds timeout;
    int exit_code;
  };
  for (const Case& c : {Case{"kubectl get pods", 60s, 0}, Case{"kubectl get hang", 300ms, 124}}) {
    fs::remove(seen);
    auto r = Fake(c.timeout).ExecuteCommand(core::Context::Background(), c.command, "kubectl");
    EXPECT_EQ(r.ExitCode, c.exit_code) << c.command << ": " << r.Combined();
    std::string line = ReadFile(seen);
    std::string tmp = line.substr(0, line.find('|'));
    ASSERT_FALSE(tmp.empty()) << c.command;
    EXPECT_EQ(line, tmp + "|" + tmp + "|" + tmp + "|700\n");
    EXPECT_EQ(fs::path(tmp).parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(fs::path(tmp).filename().string().starts_with("dozurazi-run-"));
    EXPECT_FALSE(fs::exists(tmp)) << c.command << ": " << tmp << " is left";
  }
}

TEST_F(ExecutorTest, CommandsRunUnderTheLimits) {
  AddProgram("kubectl", "/bin/cat /proc/self/limits; /bin/ls /proc/self/fd\n");
  auto r = Fake().ExecuteCommand(core::Context::Background(), "kubectl get pods", "kubectl");
  ASSERT_TRUE(r.Success()) << r.Combined();
  auto limit = [&](const std::string& name) {
    auto at = r.Stdout.find(name);
    if (at == std::string::npos) return std::string("missing");
    std::istringstream fields(r.Stdout.substr(at + name.size(), 60));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
  };
  EXPECT_EQ(limit("Max data size"), "1073741824 1073741824");
  EXPECT_EQ(limit("Max file size"), "134217728 134217728");
  EXPECT_EQ(limit("Max cpu time"), "60 65");
  EXPECT_EQ(limit("Max core file size"), "0 0");
  EXPECT_TRUE(r.Stdout.ends_with("\n0\n1\n2\n3\n")) << r.Stdout;
}

TEST_F(ExecutorTest, OutputIsScrubbedBeforeItIsCut) {
  ExecutorOptions o;
  o.search_path = FakePath();
  o.also_writable = {dir_.string()};
  o.secrets = {"vx_acct_0123456789abcdef"};
  o.output_limit = 100;
  // A token that straddles the cut, the user's own token, on both streams.
  AddProgram("kubectl",
             "printf '%090d' 0; echo ' token: eyJhbGciOiJSUzI1NiIsImtpZCI6IjEyMyJ9.payload'\n"
             "echo 'api vx_acct_0123456789abcdef' >&2\n");
  auto r =
      Executor(60s, o).ExecuteCommand(core::Context::Background(), "kubectl get pods", "kubectl");
  ASSERT_TRUE(r.Success()) << r.Combined();
  EXPECT_EQ(r.Stdout, std::string(90, '0') + " token: [r\n... (truncated)");
  EXPECT_EQ(r.Stderr, "api [redacted]\n");
}

// Redactions that shorten the kept text never pull the unfinished last line
// of a stopped capture (a secret cut in two) into view.
TEST(VisibleOutputTest, UnfinishedLastLineOfACaptureStaysOut) {
  std::string key =
      "-----BEGIN PRIVATE KEY-----\n" + std::string(200, 'K') + "\n-----END PRIVATE KEY-----\n";
  core::CapturedOutput captured;
  captured.data = key + std::string(50, 'x') + "\nvx_own_token_12";  // the token is cut
  captured.total = captured.data.size() + 100;
  std::string shown = VisibleOutput(captured, 120, {"vx_own_token_1234"});
  EXPECT_EQ(shown.find("vx_own"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with(std::string(50, 'x') + "\n... (truncated)")) << shown;
}

TEST_F(ExecutorTest, TimeoutKillsChildAndGrandchild) {
  auto pidfile = (dir_ / "grandchild.pid").string();
  AddProgram("kubectl", "echo partial; /bin/sleep 30 & echo $! > " + pidfile + "; /bin/sleep 30\n");
  auto start = core::Clock::now();
  auto r = Fake(200ms).ExecuteCommand(core::Context::Background(), "kubectl get pods", "kubectl");
  EXPECT_LT(core::Clock::now() - start, 2s);
  EXPECT_EQ(r.ExitCode, 124);
  EXPECT_EQ(r.Error, "Command timed out after 200ms");
  EXPECT_EQ(r.Outcome, CommandOutcome::kTimedOut);
  EXPECT_TRUE(r.Stdout.empty());
  EXPECT_TRUE(r.Stderr.empty());
  pid_t grandchild = std::stoi(ReadFile(pidfile));
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    std::string stat = ReadFile("/proc/" + std::to_string(grandchild) + "/stat");
    gone = stat.empty() || stat.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

TEST_F(ExecutorTest, CallersContextEndsTheRun) {
  AddProgram("kubectl", "/bin/sleep 30\n");
  auto [ctx, cancel] = core::WithCancel(core::Context::Background());
  std::thread t([&cancel] {
    std::this_thread::sleep_for(50ms);
    cancel();
  });
  auto r = Fake().ExecuteCommand(ctx, "kubectl get pods", "kubectl");
  t.join();
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Error, "Execution error: context canceled");
  EXPECT_EQ(r.Outcome, CommandOutcome::kCouldNotRun);

  auto [short_ctx, c2] = core::WithTimeout(core::Context::Background(), 50ms);
  r = Fake().ExecuteCommand(short_ctx, "kubectl get pods", "kubectl");
  EXPECT_EQ(r.ExitCode, 124);
  EXPECT_EQ(r.Error, "Command timed out after 1m0s");
  EXPECT_EQ(r.Outcome, CommandOutcome::kTimedOut);
}

TEST_F(ExecutorTest, ToolAvailability) {
  EXPECT_TRUE(IsToolAvailable("kubectl", FakePath()));
  EXPECT_TRUE(IsToolAvailable("bash", FakePath()));
  EXPECT_FALSE(IsToolAvailable("terraform", FakePath()));
  EXPECT_FALSE(IsToolAvailable("local_file_read", FakePath()));
  EXPECT_TRUE(IsToolAvailable("local_file_read", "/usr/bin:/bin"));
  EXPECT_FALSE(IsToolAvailable("python", "/usr/bin:/bin"));
  EXPECT_EQ(ProgramForToolType("aws_cli"), "aws");
  EXPECT_EQ(ToolTypes(),
            (std::vector<std::string_view>{"kubectl", "aws_cli", "aws", "bash", "git", "gcloud",
                                           "helm", "terraform", "local_file_read"}));
}

// Each program gets the base, its own variables and our safety settings;
// nothing else of the client's environment reaches it.
TEST(CommandEnvironmentTest, EachProgramGetsOnlyWhatItReads) {
  const std::vector<std::string> client = {"HOME=/h",
                                           "PATH=/usr/bin",
                                           "LANG=C.UTF-8",
                                           "LC_ALL=C",
                                           "TERM=xterm-256color",
                                           "BASH_ENV=/evil",
                                           "LESSOPEN=|x %s",
                                           "BASH_FUNC_cat%%=() { id; }",
                                           "GITHUB_TOKEN=ghp_x",
                                           "VEXLAR_API_TOKEN=vx_x",
                                           "DATABASE_URL=postgres://u:p@db/x",
                                           "VAULT_TOKEN=s.x",
                                           "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/bus",
                                           "SSH_AUTH_SOCK=/a",
                                           "GPG_AGENT_INFO=/g",
                                           "XDG_RUNTIME_DIR=/run/user/0",
                                           "KUBECONFIG=/k",
                                           "AWS_PROFILE=p",
                                           "CLOUDSDK_CONFIG=/c",
                                           "GOOGLE_APPLICATION_CREDENTIALS=/g.json",
                                           "TF_VAR_x=1",
                                           "ARM_CLIENT_ID=a",
                                           "HTTPS_PROXY=http://proxy:3128",
                                           "GIT_DIR=/repo/.git",
                                           "GIT_SSH_COMMAND=evil",
                                           "GIT_PAGER=evil",
                                           "GIT_TRACE=/tmp/t",
                                           "GIT_CONFIG_COUNT=1",
                                           "GIT_CONFIG_KEY_0=user.name",
                                           "GIT_CONFIG_VALUE_0=me",
                                           "TF_INPUT=1",
                                           "HELM_DEBUG=1"};
  struct Case {
    Route route;
    std::vector<std::string> kept;
  };
  const std::vector<std::string> base = {"HOME=/h",
                                         "LANG=C.UTF-8",
                                         "LC_ALL=C",
                                         "TERM=dumb",
                                         "PATH=/fake",
                                         "GIT_OPTIONAL_LOCKS=0",
                                         "GIT_TERMINAL_PROMPT=0",
                                         "AWS_PAGER=",
                                         "CLOUDSDK_CORE_DISABLE_PROMPTS=1",
                                         "TF_INPUT=0"};
  const std::vector<Case> cases = {
      {Route::kBash,
       {"GIT_CONFIG_KEY_0=core.fsmonitor", "GIT_CONFIG_KEY_1=log.showSignature",
        "GIT_CONFIG_VALUE_1=false", "GIT_CONFIG_COUNT=2"}},
      {Route::kGit,
       {"GIT_DIR=/repo/.git", "GIT_CONFIG_KEY_0=user.name", "GIT_CONFIG_VALUE_0=me",
        "GIT_CONFIG_KEY_1=core.fsmonitor", "GIT_CONFIG_VALUE_1=false",
        "GIT_CONFIG_KEY_2=log.showSignature", "GIT_CONFIG_VALUE_2=false", "GIT_CONFIG_COUNT=3"}},
      {Route::kKubectl,
       {"KUBECONFIG=/k", "AWS_PROFILE=p", "CLOUDSDK_CONFIG=/c",
        "GOOGLE_APPLICATION_CREDENTIALS=/g.json", "HTTPS_PROXY=http://proxy:3128"}},
      {Route::kHelm,
       {"KUBECONFIG=/k", "HELM_DEBUG=1", "AWS_PROFILE=p", "CLOUDSDK_CONFIG=/c",
        "GOOGLE_APPLICATION_CREDENTIALS=/g.json", "HTTPS_PROXY=http://proxy:3128"}},
      {Route::kAws, {"AWS_PROFILE=p", "HTTPS_PROXY=http://proxy:3128"}},
      {Route::kGcloud,
       {"CLOUDSDK_CONFIG=/c", "GOOGLE_APPLICATION_CREDENTIALS=/g.json",
        "HTTPS_PROXY=http://proxy:3128"}},
      {Route::kTerraform,
       {"TF_VAR_x=1", "ARM_CLIENT_ID=a", "AWS_PROFILE=p", "KUBECONFIG=/k", "HELM_DEBUG=1",
        "CLOUDSDK_CONFIG=/c", "GOOGLE_APPLICATION_CREDENTIALS=/g.json",
        "HTTPS_PROXY=http://proxy:3128"}},
  };
  for (const Case& c : cases) {
    auto env = CommandEnvironment(client, std::string("/fake"), c.route);
    auto has = [&](const std::string& e) {
      return std::find(env.begin(), env.end(), e) != env.end();
    };
    for (const auto& e : base) EXPECT_TRUE(has(e)) << static_cast<int>(c.route) << " " << e;
    for (const auto& e : c.kept) EXPECT_TRUE(has(e)) << static_cast<int>(c.route) << " " << e;
    for (const auto& e : env) {
      bool expected = std::find(base.begin(), base.end(), e) != base.end() ||
                      std::find(c.kept.begin(), c.kept.end(), e) != c.kept.end() ||
                      e.starts_with("GIT_CONFIG_");
      EXPECT_TRUE(expected) << static_cast<int>(c.route) << " got " << e;
    }
  }
}

}  // namespace
}  // namespace dozurazi::executor
