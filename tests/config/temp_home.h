#pragma once

// A throwaway HOME (and working directory) for tests that touch the
// settings and credentials files, so the real user's files are never read
// or written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/settings.h"

namespace dozurazi::config::testing {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dozurazi-cfg-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    home_ = root_ + "/home";
    work_ = root_ + "/work";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(work_);
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    saved_cwd_ = std::filesystem::current_path().string();
    setenv("HOME", home_.c_str(), 1);
    std::filesystem::current_path(work_);
    // The lookups read these; a developer's own values must not leak in.
    for (const char* name : {"VEXLAR_ENDPOINT", "VEXLAR_ACCOUNT_UUID",
                             "VEXLAR_DEFAULT_ACCOUNT_UUID", "XDG_CONFIG_HOME"}) {
      unsetenv(name);
    }
    SetGlobalConfigFile("");
  }

  void TearDown() override {
    if (root_.empty()) return;  // SetUp skipped before making anything
    SetGlobalConfigFile("");
    std::filesystem::current_path(saved_cwd_);
    if (saved_home_) {
      setenv("HOME", saved_home_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    std::filesystem::remove_all(root_);
  }

  std::string ConfigDir() const { return home_ + "/.config/dozurazi"; }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static unsigned Mode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
  }

  std::string root_, home_, work_;

 private:
  std::optional<std::string> saved_home_;
  std::string saved_cwd_;
};

}  // namespace dozurazi::config::testing
