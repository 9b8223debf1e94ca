// The bash route on Windows: the environment of a service-requested command,
// where variable names ignore letter case and Git Bash's runtime expands
// wildcards unless told not to, and which bash.exe may run it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/wide_text.h"
#include "executor/bash_location.h"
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

// A per-user Git for Windows install with nothing on the Path: the bash
// route and a file read still find Git's bash.exe and its usr\bin\cat.exe.
TEST(BashRouteWindows, FindsGitForWindowsOffThePath) {
  namespace fs = std::filesystem;
  const fs::path local = fs::temp_directory_path() / "dozurazi-git-test";
  fs::create_directories(local / "Programs" / "Git" / "bin");
  fs::create_directories(local / "Programs" / "Git" / "usr" / "bin");
  std::ofstream(local / "Programs" / "Git" / "bin" / "bash.exe") << "MZ";
  std::ofstream(local / "Programs" / "Git" / "usr" / "bin" / "cat.exe") << "MZ";
  wchar_t saved_path[32768], saved_local[32768];
  GetEnvironmentVariableW(L"PATH", saved_path, 32768);
  GetEnvironmentVariableW(L"LOCALAPPDATA", saved_local, 32768);
  SetEnvironmentVariableW(L"PATH", (local / "empty").wstring().c_str());
  SetEnvironmentVariableW(L"LOCALAPPDATA", local.wstring().c_str());
  const wchar_t* folders[] = {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)"};
  std::vector<std::wstring> saved_folders;
  for (const wchar_t* name : folders) {
    wchar_t value[32768] = L"";
    GetEnvironmentVariableW(name, value, 32768);
    saved_folders.emplace_back(value);
    SetEnvironmentVariableW(name, (local / "none").wstring().c_str());
  }
  std::optional<std::string> bash = FindBash();
  std::optional<std::string> cat = FindRouteProgram("cat", std::nullopt);
  // A search path given by the caller is the whole search.
  std::optional<std::string> confined = FindBash(core::Narrow((local / "empty").wstring()));
  SetEnvironmentVariableW(L"PATH", saved_path);
  SetEnvironmentVariableW(L"LOCALAPPDATA", saved_local);
  for (size_t i = 0; i < saved_folders.size(); ++i) {
    SetEnvironmentVariableW(folders[i], saved_folders[i].c_str());
  }
  fs::remove_all(local);
  const std::string git = core::Narrow((local / "Programs" / "Git").wstring());
  ASSERT_TRUE(bash);
  EXPECT_EQ(*bash, git + "\\bin\\bash.exe");
  ASSERT_TRUE(cat);
  EXPECT_EQ(*cat, git + "\\usr\\bin\\cat.exe");
  EXPECT_FALSE(confined);
}

}  // namespace
}  // namespace dozurazi::executor
