#include "executor/bash_location.h"

#include <gtest/gtest.h>

namespace dozurazi::executor {
namespace {

// A default Git for Windows install puts bash on no Path: its registry key
// comes first, then the standard folders, each once, however written.
TEST(BashLocationTest, GitBashCandidatesInOrder) {
  const core::EnvMap env = {{"ProgramW6432", "C:\\Program Files"},
                            {"PROGRAMFILES", "C:\\Program Files\\"},
                            {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                            {"LOCALAPPDATA", "C:\\Users\\ops\\AppData\\Local"},
                            {"ProgramData", "C:\\ProgramData"}};
  EXPECT_EQ(GitBashCandidates("D:\\Tools\\Git\\", env),
            (std::vector<std::string>{
                "D:\\Tools\\Git\\bin\\bash.exe", "C:\\Program Files\\Git\\bin\\bash.exe",
                "C:\\Program Files (x86)\\Git\\bin\\bash.exe",
                "C:\\Users\\ops\\AppData\\Local\\Programs\\Git\\bin\\bash.exe"}));
  EXPECT_EQ(GitBashCandidates(std::nullopt, {{"ProgramFiles", ""}}), std::vector<std::string>{});
}

}  // namespace
}  // namespace dozurazi::executor
