#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_home.h"

namespace dozurazi::config {
namespace {

using SettingsFiles = testing::TempHomeTest;

TEST_F(SettingsFiles, ConfigDirAndPathUnderHome) {
  EXPECT_EQ(GetConfigDir().value(), ConfigDir());
  EXPECT_EQ(GetConfigPath().value(), ConfigDir() + "/config.yaml");
  ASSERT_TRUE(EnsureConfigDir());
  // Every folder created on the way is owner-only.
  EXPECT_EQ(Mode(home_ + "/.config"), 0700u);
  EXPECT_EQ(Mode(ConfigDir()), 0700u);
  EXPECT_TRUE(EnsureConfigDir());  // already there
}

TEST_F(SettingsFiles, EnsureConfigDirReportsAFileInTheWay) {
  WriteFile(home_ + "/.config", "not a folder");
  auto made = EnsureConfigDir();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "mkdir " + home_ + "/.config: Not a directory");
}

TEST_F(SettingsFiles, LoadReadsGlobalAndProjectFiles) {
  WriteFile(ConfigDir() + "/config.yaml",
            "endpoint: https://global\ndefault_account_uuid: G\n"
            "trusted_endpoints: [https://project]\n");
  WriteFile(work_ + "/.dozurazi/config.yaml", "Endpoint: https://project\nAccount_UUID: P\n");
  auto config = Load();
  ASSERT_TRUE(config);
  EXPECT_EQ(*config, (Config{.Endpoint = "https://project", .DefaultAccountUUID = "G"}));
  EXPECT_EQ(GetEffectiveEndpoint(""), "https://project");
  EXPECT_EQ(GetEffectiveEndpoint("https://flag"), "https://flag");
  EXPECT_EQ(GetEffectiveAccountUUID("").value(), "P");
}

TEST_F(SettingsFiles, BrokenOrMissingFilesFallBackToDefaults) {
  EXPECT_EQ(GetEffectiveEndpoint(""), kDefaultEndpoint);
  WriteFile(ConfigDir() + "/config.yaml", "endpoint: [unclosed\n");
  auto config = Load();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Endpoint, kDefaultEndpoint);
  auto project = LoadProjectConfig();
  ASSERT_TRUE(project);
  EXPECT_FALSE(project->has_value());
}

TEST_F(SettingsFiles, LoadProjectConfigReportsAMalformedFile) {
  WriteFile(work_ + "/.dozurazi/config.yaml", "cluster: [\n");
  auto project = LoadProjectConfig();
  ASSERT_FALSE(project);
  EXPECT_TRUE(project.error().message().starts_with("reading project config: "));
}

TEST_F(SettingsFiles, SaveGlobalConfigReplacesTheFile) {
  WriteFile(ConfigDir() + "/config.yaml", "default_account_uuid: OLD\nother: kept?\n");
  ASSERT_TRUE(SaveGlobalConfig({.Endpoint = "https://e", .DefaultAccountUUID = ""}));
  std::string path = ConfigDir() + "/config.yaml";
  EXPECT_EQ(ReadFile(path), "endpoint: https://e\n");
  EXPECT_EQ(Mode(path), 0644u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ConfigDir()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(SettingsFiles, SaveGlobalConfigCreatesTheFolder) {
  ASSERT_TRUE(SaveGlobalConfig({.Endpoint = "https://e", .DefaultAccountUUID = "A"}));
  EXPECT_EQ(Mode(ConfigDir()), 0700u);
  EXPECT_EQ(Load().value(), (Config{.Endpoint = "https://e", .DefaultAccountUUID = "A"}));
}

TEST_F(SettingsFiles, ConfigOptionFileIsTheGlobalFile) {
  std::string custom = root_ + "/custom.yaml";
  WriteFile(custom, "endpoint: https://custom\n");
  WriteFile(ConfigDir() + "/config.yaml", "endpoint: https://default\n");
  SetGlobalConfigFile(custom);
  EXPECT_EQ(GetConfigPath().value(), custom);
  EXPECT_EQ(GetEffectiveEndpoint(""), "https://custom");
  ASSERT_TRUE(SaveGlobalConfig({.Endpoint = "https://custom", .DefaultAccountUUID = "A"}));
  EXPECT_EQ(ReadFile(custom), "default_account_uuid: A\nendpoint: https://custom\n");
  EXPECT_EQ(ReadFile(ConfigDir() + "/config.yaml"), "endpoint: https://default\n");
  // The configuration folder still holds the credentials.
  EXPECT_EQ(GetConfigDir().value(), ConfigDir());
}

}  // namespace
}  // namespace dozurazi::config
