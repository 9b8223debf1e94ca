// gcloud's settings read from its files on Windows: the installation found
// from gcloud.cmd's folder, the configuration in %APPDATA%\gcloud. Windows only.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tool_context/gcloud_config.h"

namespace dozurazi::tool_context {
namespace {

namespace fs = std::filesystem;

TEST(GCloudConfigWindowsTest, ConfigurationFolderFromAppData) {
  const fs::path dir =
      fs::temp_directory_path() / ("gcloud_windows_test_" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir / "google-cloud-sdk" / "bin");
  fs::create_directories(dir / "google-cloud-sdk" / "lib" / "googlecloudsdk");
  fs::create_directories(dir / "google-cloud-sdk" / ".install");
  fs::create_directories(dir / "roaming" / "gcloud" / "configurations");
  std::ofstream(dir / "google-cloud-sdk" / "bin" / "gcloud.cmd") << "@echo off\r\n";
  // Written with "\n" line ends: a file with "\r" in it is left to gcloud
  // itself to read.
  std::ofstream(dir / "google-cloud-sdk" / "properties", std::ios::binary)
      << "[core]\naccount = me@example.com\n";
  std::ofstream(dir / "roaming" / "gcloud" / "configurations" / "config_default", std::ios::binary)
      << "[core]\nproject = p-roaming\n";
  std::map<std::string, std::string> env = {{"APPDATA", (dir / "roaming").string()}};
  auto lookup = [&env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  const std::string gcloud = (dir / "google-cloud-sdk" / "bin" / "gcloud.cmd").string();
  EXPECT_EQ(ReadGCloudSettings(lookup, gcloud), (GCloudSettings{"p-roaming", "me@example.com"}));
  auto stamp = GCloudSettingsStamp(lookup, gcloud);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_NE(stamp->find("config_default="), std::string::npos) << *stamp;

  // Without %APPDATA% gcloud keeps its configuration on the system drive.
  env = {{"SystemDrive", (dir / "elsewhere").string()}};
  EXPECT_EQ(ReadGCloudSettings(lookup, gcloud), (GCloudSettings{"", "me@example.com"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dozurazi::tool_context
