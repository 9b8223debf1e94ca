#include "tool_context/gcloud_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace dozurazi::tool_context {
namespace fs = std::filesystem;

namespace {

// An installation laid out as gcloud's (bin/, lib/googlecloudsdk, .install)
// reached through a symbolic link, and a configuration folder.
class GCloudConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gcloud_config_test_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "sdk" / "bin");
    fs::create_directories(dir_ / "sdk" / "lib" / "googlecloudsdk");
    fs::create_directories(dir_ / "sdk" / ".install");
    fs::create_directories(dir_ / "cfg" / "configurations");
    std::ofstream(dir_ / "sdk" / "bin" / "gcloud") << "#!/bin/sh\n";
    fs::create_directories(dir_ / "usr-bin");
    fs::create_symlink(dir_ / "sdk" / "bin" / "gcloud", dir_ / "usr-bin" / "gcloud");
    env_["CLOUDSDK_CONFIG"] = (dir_ / "cfg").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const fs::path& relative, const std::string& text) {
    std::ofstream(dir_ / relative, std::ios::binary | std::ios::trunc) << text;
  }

  std::optional<GCloudSettings> Read() {
    auto lookup = [env = env_](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    return ReadGCloudSettings(lookup, (dir_ / "usr-bin" / "gcloud").string());
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(GCloudConfigTest, ActiveConfigurationInstallationAndVariables) {
  // Nothing configured yet: both unset.
  EXPECT_EQ(Read(), (GCloudSettings{"", ""}));

  Write("sdk/properties", "[core]\naccount = installed@example.com\n");
  Write("cfg/configurations/config_default", "[core]\nproject = p-default\n");
  EXPECT_EQ(Read(), (GCloudSettings{"p-default", "installed@example.com"}));

  // Another configuration made active, then changed in place.
  Write("cfg/active_config", "work");
  Write("cfg/configurations/config_work",
        "# comment\n[compute]\nzone = x\n\n[core]\nProject: p-work\naccount = me@example.com\n");
  EXPECT_EQ(Read(), (GCloudSettings{"p-work", "me@example.com"}));
  Write("cfg/configurations/config_work", "[core]\nproject = example.com:p-2\n");
  EXPECT_EQ(Read(), (GCloudSettings{"example.com:p-2", "installed@example.com"}));

  // The variables win; a set one wins even when empty.
  env_["CLOUDSDK_ACTIVE_CONFIG_NAME"] = "default";
  EXPECT_EQ(Read()->Project, "p-default");
  env_["CLOUDSDK_CORE_PROJECT"] = "p-env";
  env_["CLOUDSDK_CORE_ACCOUNT"] = "env@example.com";
  EXPECT_EQ(Read(), (GCloudSettings{"p-env", "env@example.com"}));
  env_["CLOUDSDK_CORE_PROJECT"] = "";
  EXPECT_EQ(Read()->Project, "");

  // The reserved name NONE reads only the installation's file.
  env_.erase("CLOUDSDK_CORE_PROJECT");
  env_.erase("CLOUDSDK_CORE_ACCOUNT");
  env_["CLOUDSDK_ACTIVE_CONFIG_NAME"] = "NONE";
  EXPECT_EQ(Read(), (GCloudSettings{"", "installed@example.com"}));
}

TEST_F(GCloudConfigTest, ConfigurationFolderFromHome) {
  env_.erase("CLOUDSDK_CONFIG");
  EXPECT_FALSE(Read().has_value()) << "no home: gcloud would ask the password database";
  env_["HOME"] = (dir_ / "home").string();
  fs::create_directories(dir_ / "home" / ".config" / "gcloud" / "configurations");
  Write("home/.config/gcloud/configurations/config_default", "[core]\nproject = p-home\n");
  EXPECT_EQ(Read()->Project, "p-home");
}

TEST_F(GCloudConfigTest, SetupsLeftToGCloudItself) {
  struct Case {
    const char* what;
    fs::path file;
    std::string text;
  };
  const Case cases[] = {
      {"active name with a line end", "cfg/active_config", "work\n"},
      {"old-style properties to migrate", "cfg/properties", "[core]\nproject = p\n"},
      {"malformed project", "cfg/configurations/config_default", "[core]\nproject = My Project\n"},
      {"continuation line", "cfg/configurations/config_default", "[core]\nproject = p\n  more\n"},
      {"interpolation", "cfg/configurations/config_default", "[core]\naccount = a%(x)s\n"},
      {"duplicate key", "cfg/configurations/config_default", "[core]\nproject = a\nproject = b\n"},
      {"default section", "cfg/configurations/config_default", "[DEFAULT]\nproject = a\n"},
      {"key outside a section", "cfg/configurations/config_default", "project = a\n"},
      {"broken installation file", "sdk/properties", "[core\n"},
  };
  for (const Case& c : cases) {
    Write(c.file, c.text);
    EXPECT_FALSE(Read().has_value()) << c.what;
    fs::remove(dir_ / c.file);
    EXPECT_TRUE(Read().has_value()) << c.what;
  }

  // Not an installation gcloud's rules cover: a lone script on the path.
  fs::remove_all(dir_ / "sdk" / ".install");
  EXPECT_FALSE(Read().has_value());
}

TEST(GCloudProjectTest, IdentifiersGCloudAccepts) {
  const std::pair<const char*, bool> cases[] = {
      {"my-project-1", true}, {"1legacy", true}, {"example.com:p", true}, {"p", true},
      {"My-Project", false},  {"-p", false},     {"p-", false},           {"my project", false},
      {":p", false},          {"a.b:c", true},   {"a.b.:c", false},
  };
  for (auto [project, valid] : cases) {
    EXPECT_EQ(detail::IsValidGCloudProject(project), valid) << project;
  }
}

}  // namespace
}  // namespace dozurazi::tool_context
