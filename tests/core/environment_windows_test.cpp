// Windows-only: the environment as the system keeps it: wide, with names
// that differ only in case naming one variable.
#include "core/environment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/windows_dacl.h"

namespace dozurazi::core {
namespace {

using testing::ScopedVariable;

TEST(EnvironmentWindows, NamesAreFoundWhateverTheirCase) {
  ScopedVariable mixed(L"Dozurazi_Test_Path", L"C:\\Program Files\\Zoë");
  EnvMap env = ProcessEnvironment();
  ASSERT_TRUE(env.contains("DOZURAZI_TEST_PATH"));
  EXPECT_EQ(env.at("DOZURAZI_TEST_PATH"), "C:\\Program Files\\Zoë");
  EXPECT_FALSE(env.contains("Dozurazi_Test_Path"));
  // Every name is stored upper-cased, and none is a drive's folder entry.
  for (const auto& [name, value] : env) {
    EXPECT_FALSE(name.starts_with('=')) << name;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        << name;
  }
  EXPECT_EQ(LookupEnv("dozurazi_test_path").value_or("?"), "C:\\Program Files\\Zoë");
  EXPECT_EQ(LookupEnv("DOZURAZI_TEST_PATH").value_or("?"), "C:\\Program Files\\Zoë");
}

TEST(EnvironmentWindows, UnsetAndEmptyDiffer) {
  {
    ScopedVariable absent(L"DOZURAZI_TEST_ABSENT", std::nullopt);
    EXPECT_EQ(LookupEnv("DOZURAZI_TEST_ABSENT"), std::nullopt);
  }
  {
    ScopedVariable empty(L"DOZURAZI_TEST_EMPTY", L"");
    EXPECT_EQ(LookupEnv("DOZURAZI_TEST_EMPTY"), std::optional<std::string>(""));
  }
  // Longer than the first buffer tried.
  std::wstring long_value(5000, L'é');
  ScopedVariable long_one(L"DOZURAZI_TEST_LONG", long_value);
  EXPECT_EQ(LookupEnv("DOZURAZI_TEST_LONG"), Narrow(long_value));
}

TEST(EnvironmentWindows, ChildEntriesAreKeptAsTheyStand) {
  // A drive's current folder, as cmd.exe sets it for the programs it starts.
  SetEnvironmentVariableW(L"=Q:", L"Q:\\somewhere");
  ScopedVariable mixed(L"Dozurazi_Test_Child", L"1");
  std::vector<std::string> entries = CurrentEnvironment();
  SetEnvironmentVariableW(L"=Q:", nullptr);
  EXPECT_NE(std::find(entries.begin(), entries.end(), "Dozurazi_Test_Child=1"), entries.end());
  EXPECT_NE(std::find(entries.begin(), entries.end(), "=Q:=Q:\\somewhere"), entries.end());
  EXPECT_FALSE(ProcessEnvironment().contains(""));
}

}  // namespace
}  // namespace dozurazi::core
