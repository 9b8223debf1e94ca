// The bash route on Windows: the environment of a service-requested command,
// where variable names ignore letter case and Git Bash's runtime expands
// wildcards unless told not to, and which bash.exe may run it.
#include <gtest/gtest.h>

#include <algorithm>

#include "executor/child_environment.h"
#include "executor/foreign_shell.h"

namespace dozurazi::executor {
namespace {

bool Has(const std::vector<std::string>& env, const std::string& entry) {
  return std::find(env.begin(), env.end(), entry) != env.end();
}

TEST(ChildEnvironmentWindows, MatchesNamesInAnyCaseAndTurnsOffGlobbing) {
  auto env = CommandEnvironment({"Path=C:\\evil", "bash_env=C:\\evil.sh", "msys=winsymlinks:native",
                                 "Git_Config_Count=2", "SystemRoot=C:\\Windows", "DROP=me"},
                                std::string("C:\\bin"), Route::kGit);
  EXPECT_TRUE(Has(env, "PATH=C:\\bin"));
  EXPECT_FALSE(Has(env, "Path=C:\\evil"));
  EXPECT_FALSE(Has(env, "bash_env=C:\\evil.sh"));
  EXPECT_TRUE(Has(env, "msys=winsymlinks:native noglob"));
  EXPECT_TRUE(Has(env, "CYGWIN=noglob"));
  EXPECT_FALSE(Has(env, "Git_Config_Count=2"));
  EXPECT_TRUE(Has(env, "GIT_CONFIG_COUNT=4"));
  // The base, matched in any case; nothing outside the table.
  EXPECT_TRUE(Has(env, "SystemRoot=C:\\Windows"));
  EXPECT_FALSE(Has(env, "DROP=me"));
}

TEST(BashRouteWindows, WslLaunchersAreRefusedGitBashIsNot) {
  for (const char* wsl : {"C:\\Windows\\System32\\bash.exe", "c:/windows/system32/BASH.EXE",
                          "C:\\Windows\\SysWOW64\\bash.exe",
                          "C:\\Users\\ada\\AppData\\Local\\Microsoft\\WindowsApps\\bash.exe"}) {
    EXPECT_TRUE(ForeignShell(wsl)) << wsl;
  }
  for (const char* git_bash : {"C:\\Program Files\\Git\\usr\\bin\\bash.exe",
                               "C:\\msys64\\usr\\bin\\bash.exe", "C:\\Windows.old\\bash.exe"}) {
    EXPECT_FALSE(ForeignShell(git_bash)) << git_bash;
  }
}

}  // namespace
}  // namespace dozurazi::executor
