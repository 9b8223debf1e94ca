// The tools installed on this machine, run for real through the executor:
// each everyday read must start and end with an exit status under the
// command limits (with no cluster or credentials most fail their request,
// which is fine), never by a signal or for want of memory, and the kernel's
// wall must not change what it prints: the same words run without the wall
// (the same environment, a temporary folder of their own) print the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/environment.h"
#include "core/process/process.h"
#include "executor/child_environment.h"
#include "executor/executor.h"
#include "policy/policy.h"

namespace dozurazi::executor {
namespace {

using namespace std::chrono_literals;

struct Read {
  std::string tool_type, command;
};

// Request ids, times and temporary folder names differ from run to run.
std::string Steady(std::string text) {
  static const std::regex kVarying(
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|"
      "[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9:.]+Z?|/tmp/dozurazi-run-[^/ \n]+|"
      "[IWEF][0-9]{4} [0-9:.]+ +[0-9]+ |[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?");
  return std::regex_replace(text, kVarying, "*");
}

// The judged words run without the wall, as the runner ran them before it.
std::string Unwalled(const Read& read) {
  auto judged = policy::Judge(read.command);
  std::vector<std::string> argv = judged.words;
  std::string program = argv[0];
  bool direct = read.tool_type != "bash" && read.tool_type != "local_file_read";
  if (!direct) {
    argv.insert(argv.begin(), {"bash", "-c", "\"$@\"", "bash"});
    program = "bash";
  }
  argv[0] = core::LookPath(argv[0]).value_or(argv[0]);
  auto temp = std::filesystem::temp_directory_path() / "real_programs_unwalled";
  std::filesystem::create_directories(temp);
  core::ProcessOptions opts;
  opts.argv = argv;
  auto env = CommandEnvironment(core::CurrentEnvironment(), std::nullopt, RouteOf(program));
  env.push_back("TMPDIR=" + temp.string());
  opts.env = env;
  auto r = core::RunProcess(core::Context::Background(), opts);
  std::filesystem::remove_all(temp);
  if (!r) return "could not run: " + r.error().message();
  return r->out.data + "\n" + r->err.data;
}

TEST(RealProgramsTest, EverydayReadsWorkUnchangedUnderTheWall) {
  const std::vector<Read> reads = {
      {"kubectl", "kubectl version --client"},
      {"kubectl", "kubectl get pods"},
      {"kubectl", "kubectl config view"},
      {"aws", "aws sts get-caller-identity"},
      {"aws", "aws ec2 describe-instances --region us-east-1"},
      {"aws", "aws configure list"},
      {"gcloud", "gcloud config list"},
      {"gcloud", "gcloud auth list"},
      {"terraform", "terraform version"},
      {"git", "git status"},
      {"git", "git log -3 --oneline"},
      {"bash", "ls /"},
      {"bash", "grep -c root /etc/passwd"},
      {"bash", "ps -o comm= -p 1"},
      {"bash", "wc -l /etc/passwd"},
      {"bash", "uname -s"},
      {"bash", "head -n 2 /etc/os-release"},
      {"local_file_read", "cat /etc/hostname"},
  };
  Executor exec(60s);
  int ran = 0;
  for (const auto& read : reads) {
    if (!IsToolAvailable(read.tool_type)) continue;
    ++ran;
    auto r = exec.ExecuteCommand(core::Context::Background(), read.command, read.tool_type);
    EXPECT_TRUE(r.Error.empty()) << read.command << ": " << r.Error;
    EXPECT_GE(r.ExitCode, 0) << read.command << " ended by a signal:\n" << r.Combined();
    std::printf("%s: exit %lld\n", read.command.c_str(), static_cast<long long>(r.ExitCode));
    for (const char* sign : {"out of memory", "cannot allocate memory", "MemoryError",
                             "failed to reserve", "resource temporarily unavailable"}) {
      EXPECT_EQ(r.Combined().find(sign), std::string::npos) << read.command << ":\n"
                                                            << r.Combined();
    }
    EXPECT_EQ(Steady(r.Stdout + "\n" + r.Stderr), Steady(Unwalled(read))) << read.command;
  }
  if (ran == 0) GTEST_SKIP() << "none of the tools is on PATH";
}

}  // namespace
}  // namespace dozurazi::executor
