#include "core/self_protection.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/process/process.h"

namespace dozurazi::core {
namespace {

TEST(ProtectThisProcessTest, NoDumpNoCoreAndProcSelfStillWorks) {
  ASSERT_TRUE(ProtectThisProcess());
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  EXPECT_EQ(core.rlim_max, 0u);

  // What the program reads of itself: its status, its descriptors, its path.
  std::ifstream status("/proc/self/status");
  std::string line;
  ASSERT_TRUE(std::getline(status, line));
  EXPECT_TRUE(line.starts_with("Name:"));
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::directory_iterator("/proc/self/fd", ec) !=
              std::filesystem::directory_iterator())
      << ec.message();
  EXPECT_FALSE(std::filesystem::read_symlink("/proc/self/exe", ec).empty()) << ec.message();

  // Commands still run and are dumpable again after their exec; without the
  // capability to trace, they cannot read this process's memory or
  // environment.
  std::string pid = std::to_string(::getpid());
  ProcessOptions options;
  options.argv = {"/bin/sh", "-c",
                  "grep -c . /proc/self/status >/dev/null && echo own; "
                  "cat /proc/" +
                      pid + "/environ >/dev/null 2>&1 && echo parent"};
  auto r = RunProcess(Context::Background(), options);
  ASSERT_TRUE(r) << r.error().message();
  if (::geteuid() == 0) {
    EXPECT_TRUE(r->out.data.starts_with("own\n")) << r->out.data;  // root may trace anyone
  } else {
    EXPECT_EQ(r->out.data, "own\n");
  }
}

}  // namespace
}  // namespace dozurazi::core
