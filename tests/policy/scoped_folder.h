#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace dozurazi::policy::test_support {

// For one test: the working folder is `work` and HOME is `home`, as the
// rules see them when they judge paths; both are put back afterwards.
class ScopedFolderAndHome {
 public:
  ScopedFolderAndHome(const std::filesystem::path& work, const std::string& home)
      : old_cwd_(std::filesystem::current_path()) {
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    std::filesystem::current_path(work);
    setenv("HOME", home.c_str(), 1);
  }
  ~ScopedFolderAndHome() {
    std::filesystem::current_path(old_cwd_);
    if (old_home_) {
      setenv("HOME", old_home_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  ScopedFolderAndHome(const ScopedFolderAndHome&) = delete;
  ScopedFolderAndHome& operator=(const ScopedFolderAndHome&) = delete;

 private:
  std::filesystem::path old_cwd_;
  std::optional<std::string> old_home_;
};

}  // namespace dozurazi::policy::test_support
