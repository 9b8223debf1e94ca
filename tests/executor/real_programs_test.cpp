// The cloud tools installed on this machine, run for real through the
// executor: each everyday read must start and end with an exit status under
// the command limits (with no cluster or credentials most fail their
// request, which is fine), never by a signal or for want of memory.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "core/process/process.h"
#include "executor/executor.h"

namespace dozurazi::executor {
namespace {

using namespace std::chrono_literals;

struct Read {
  std::string tool_type, command;
};

TEST(RealProgramsTest, EverydayReadsExitNormallyUnderTheLimits) {
  const std::vector<Read> reads = {
      {"kubectl", "kubectl version --client"},
      {"kubectl", "kubectl get pods"},
      {"aws", "aws sts get-caller-identity"},
      {"aws", "aws ec2 describe-instances --region us-east-1"},
      {"gcloud", "gcloud config list"},
      {"terraform", "terraform version"},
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
  }
  if (ran == 0) GTEST_SKIP() << "none of kubectl, aws, gcloud, terraform is on PATH";
}

}  // namespace
}  // namespace dozurazi::executor
