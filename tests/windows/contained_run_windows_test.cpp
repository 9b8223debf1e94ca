// A local command through the executor's own entry on Windows: its program
// starts at low integrity and may write only to its private temporary folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/context.h"
#include "core/wide_text.h"
#include "executor/executor.h"

namespace dozurazi::executor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ChildPath() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return core::Narrow(
      (fs::path(std::wstring(self, n)).parent_path() / L"process_windows_child.exe").wstring());
}

CommandResult Contained(std::vector<std::string> args) {
  args.insert(args.begin(), ChildPath());
  return RunContained(core::Context::Background(), std::move(args), "kubectl", 30s,
                      ExecutorOptions{});
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(ContainedRunWindows, StartsRestrictedAndWritesOnlyItsTemporaryFolder) {
  auto token = Contained({"token"});
  ASSERT_EQ(token.Outcome, CommandOutcome::kRan) << token.Error;
  EXPECT_TRUE(token.Stdout.ends_with(" privileges=1")) << token.Stdout;

  auto temp = Contained({"write", "-temp"});
  EXPECT_EQ(temp.Stdout, "wrote");

  // Wine keeps no integrity level, so it lets the write through.
  if (UnderWine() && !token.Stdout.starts_with("integrity=4096 ")) {
    GTEST_SKIP() << "Wine keeps no integrity level: writes outside are checked on Windows only";
  }
  EXPECT_TRUE(token.Stdout.starts_with("integrity=4096 ")) << token.Stdout;
  fs::path outside = fs::temp_directory_path() /
                     ("contained_run_" + std::to_string(GetCurrentProcessId()) + ".txt");
  auto refused = Contained({"write", core::Narrow(outside.wstring())});
  EXPECT_EQ(refused.Stdout, "refused " + std::to_string(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fs::exists(outside));
}

}  // namespace
}  // namespace dozurazi::executor
