#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/history_setting.h"
#include "config/stream_idle_setting.h"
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

TEST_F(SettingsFiles, SaveKeepsTheUsersTrustListAndLinkAndMode) {
  const std::string target = root_ + "/dotfiles/dozurazi.yaml";
  WriteFile(target,
            "endpoint: https://old\nother: dropped\n"
            "trusted_endpoints:\n  - https://a.example\n  - https://b.example/v1\n");
  std::filesystem::permissions(target, std::filesystem::perms(0600));
  std::filesystem::create_directories(ConfigDir());
  std::filesystem::create_symlink(target, ConfigDir() + "/config.yaml");
  ASSERT_TRUE(SaveGlobalConfig({.Endpoint = "https://e", .DefaultAccountUUID = "A"}));
  EXPECT_TRUE(std::filesystem::is_symlink(ConfigDir() + "/config.yaml"));
  EXPECT_EQ(Mode(target), 0600u);
  EXPECT_EQ(ReadFile(target),
            "default_account_uuid: A\nendpoint: https://e\n"
            "trusted_endpoints:\n  - https://a.example\n  - https://b.example/v1\n");
}

TEST_F(SettingsFiles, SaveKeepsTheUsersHistorySwitch) {
  WriteFile(ConfigDir() + "/config.yaml", "endpoint: https://old\nhistory: Off\n");
  ASSERT_TRUE(SaveGlobalConfig({.Endpoint = "https://e", .DefaultAccountUUID = "A"}));
  EXPECT_EQ(ReadFile(ConfigDir() + "/config.yaml"),
            "default_account_uuid: A\nendpoint: https://e\nhistory: false\n");
  EXPECT_FALSE(ThreadHistoryEnabled());
}

// Every switch the user set survives a login's rewrite, so a login never
// turns the tool context back on, drops the demand for the kernel's wall or
// sets the stream's idle limit back to its default.
TEST_F(SettingsFiles, SaveKeepsTheUsersLocalContextAndIdleLimit) {
  WriteFile(ConfigDir() + "/config.yaml",
            "endpoint: https://old\nlocal_context: no\nsandbox: required\n"
            "stream_idle_timeout: 30\n");
  ASSERT_TRUE(SaveGlobalConfig({.Endpoint = "https://e", .DefaultAccountUUID = "A"}));
  EXPECT_EQ(ReadFile(ConfigDir() + "/config.yaml"),
            "default_account_uuid: A\nendpoint: https://e\nlocal_context: false\n"
            "sandbox: required\nstream_idle_timeout: 30\n");
  EXPECT_FALSE(GetEffectiveLocalContext());
}

// A cloned repository's file may say where to go, but a login writes back only
// what the user's own settings and environment say.
TEST_F(SettingsFiles, LoadToSaveLeavesTheProjectEndpointOut) {
  WriteFile(ConfigDir() + "/config.yaml",
            "endpoint: https://global\ntrusted_endpoints: [https://project]\n");
  WriteFile(work_ + "/.dozurazi/config.yaml", "endpoint: https://project\n");
  EXPECT_EQ(Load().value().Endpoint, "https://project");
  EXPECT_EQ(LoadToSave().value().Endpoint, "https://global");
  EndpointChoice choice = ChooseEffectiveEndpoint("");
  EXPECT_EQ(choice.endpoint, "https://project");
  EXPECT_EQ(choice.source, EndpointSource::kProjectFile);
  EXPECT_EQ(ProjectConfigPath(), work_ + "/.dozurazi/config.yaml");
}

TEST_F(SettingsFiles, SpecialOrHugeSettingsFilesFailAtOnce) {
  const std::string global = ConfigDir() + "/config.yaml";
  std::filesystem::create_directories(ConfigDir());
  ASSERT_EQ(mkfifo(global.c_str(), 0600), 0);
  auto checked = CheckSettingsFiles();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), "reading settings: " + global + ": not a regular file");
  // The lookups skip it as unreadable instead of waiting for a writer.
  EXPECT_EQ(GetEffectiveEndpoint(""), kDefaultEndpoint);
  std::filesystem::remove(global);

  WriteFile(work_ + "/.dozurazi/config.yaml", std::string((1 << 20) + 1, '#'));
  checked = CheckSettingsFiles();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(),
            "reading settings: " + work_ + "/.dozurazi/config.yaml: larger than 1048576 bytes");
  std::filesystem::remove(work_ + "/.dozurazi/config.yaml");

  SetGlobalConfigFile("/dev/zero");
  EXPECT_FALSE(CheckSettingsFiles());
  // The null device is the usual way to say "no settings".
  SetGlobalConfigFile("/dev/null");
  EXPECT_TRUE(CheckSettingsFiles());
  EXPECT_EQ(GetEffectiveEndpoint(""), kDefaultEndpoint);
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

// A global file the lookups cannot use is still skipped by them, but it is
// named with the place of the fault, the history is not kept (the file may
// turn it off), and a login's rewrite leaves it byte for byte as it was.
TEST_F(SettingsFiles, AnUnusableGlobalFileIsNamedAndKeptAsItIs) {
  const std::string path = ConfigDir() + "/config.yaml";
  struct Case {
    const char* name;
    std::string text;
    mode_t mode;
    std::string problem;  // after the path
  } cases[] = {
      {"syntax", "endpoint: https://mine\nhistory: false\n  trusted_endpoints: [x]\n", 0644,
       path + ": line 3, column 20: illegal map value"},
      {"NUL byte", std::string("history: false\n\0", 16), 0644,
       path + ": line 2, column 1: a NUL byte (not a text file)"},
      {"no read permission", "history: false\n", 0, "open " + path + ": Permission denied"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.text);
    std::filesystem::permissions(path, std::filesystem::perms(c.mode));
    if (c.mode == 0 && access(path.c_str(), R_OK) == 0) continue;  // root reads anything
    EXPECT_EQ(GlobalSettingsProblem().value_or("(none)"), c.problem) << c.name;
    EXPECT_EQ(GetEffectiveEndpoint(""), kDefaultEndpoint) << c.name;
    EXPECT_FALSE(ThreadHistoryEnabled()) << c.name;
    auto saved = SaveGlobalConfig({.Endpoint = "https://e", .DefaultAccountUUID = "A"});
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error().message(), c.problem + " (the file was left as it is)");
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    EXPECT_EQ(ReadFile(path), c.text) << c.name;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(GlobalSettingsProblem(), std::nullopt);
  EXPECT_TRUE(ThreadHistoryEnabled());
}

TEST_F(SettingsFiles, AnUnusableIdleLimitIsNamedAndLeavesTheDefault) {
  const std::string path = ConfigDir() + "/config.yaml";
  WriteFile(path, "stream_idle_timeout: 10\n");
  EXPECT_EQ(StreamIdleTimeout(), std::chrono::seconds(10));
  EXPECT_EQ(GlobalSettingsProblem(), std::nullopt);
  WriteFile(path, "stream_idle_timeout: soon\n");
  EXPECT_EQ(StreamIdleTimeout(), kDefaultStreamIdleTimeout);
  EXPECT_EQ(GlobalSettingsProblem().value_or(""),
            path + ": stream_idle_timeout: not a number of seconds from 0 to 86400");
}

TEST_F(SettingsFiles, AConfigOptionFileMustExist) {
  SetGlobalConfigFile(root_ + "/missing.yaml");
  auto checked = CheckSettingsFiles();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(),
            "reading settings: " + root_ + "/missing.yaml: no such file");
}

// The folder follows XDG_CONFIG_HOME, except that an existing folder under
// the home is kept while the new one does not exist: nothing moves silently.
TEST_F(SettingsFiles, ConfigFolderFollowsXdgConfigHome) {
  const std::string xdg = root_ + "/xdg";
  struct Case {
    const char* name;
    const char* xdg;  // nullptr: unset
    bool old_folder, new_folder;
    std::string want;
  } cases[] = {
      {"unset", nullptr, false, false, ConfigDir()},
      {"set", "XDG", false, false, xdg + "/dozurazi"},
      {"relative, so ignored", "rel/dir", false, false, ConfigDir()},
      {"only the old folder", "XDG", true, false, ConfigDir()},
      {"both folders", "XDG", true, true, xdg + "/dozurazi"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(home_ + "/.config");
    std::filesystem::remove_all(xdg);
    if (c.old_folder) std::filesystem::create_directories(ConfigDir());
    if (c.new_folder) std::filesystem::create_directories(xdg + "/dozurazi");
    if (c.xdg == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", std::string(c.xdg) == "XDG" ? xdg.c_str() : c.xdg, 1);
    }
    EXPECT_EQ(GetConfigDir().value(), c.want) << c.name;
    EXPECT_EQ(GetConfigPath().value(), c.want + "/config.yaml") << c.name;
  }
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace dozurazi::config
