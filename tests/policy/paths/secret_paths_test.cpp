// Stores that the environment names, wherever they lie: a recursive read of
// a folder holding one is refused like one of a folder holding ~/.aws.
#include "policy/paths/secret_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace dozurazi::policy {
namespace {
namespace fs = std::filesystem;

TEST(SecretPathsTest, RecursiveReadsAboveAStoreTheEnvironmentNamesAreRefused) {
  fs::path root = fs::temp_directory_path() / ("secret_paths_test_" + std::to_string(getpid()));
  fs::create_directories(root / "opt" / "gc");
  fs::create_directories(root / "opt" / "kube");
  fs::create_directories(root / "srv" / "logs");
  fs::create_directories(root / "home");
  std::ofstream(root / "opt" / "gc" / "credentials.db") << "secret";
  std::ofstream(root / "opt" / "kube" / "config") << "token: x";
  std::ofstream(root / "srv" / "logs" / "app.log") << "ok";
  setenv("CLOUDSDK_CONFIG", (root / "opt" / "gc").c_str(), 1);
  setenv("KUBECONFIG", (root / "opt" / "kube" / "config").c_str(), 1);
  const std::string home = (root / "home").string();

  for (const fs::path& dir : {root / "opt", root / "opt" / "gc", root / "opt" / "kube", root}) {
    const std::string d = dir.string();
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"grep", "-r", "token", d},
             {"grep", "--recursive", "token", d},
             {"grep", "-d", "recurse", "token", d},
             {"grep", "-Rl", "token", d + "/"},
             {"git", "diff", "--no-index", d, (root / "srv").string()},
             {"kubectl", "get", "-R", "-f", d},
             {"grep", "-r", "token", (root / "srv" / ".." / "opt").string()},
         }) {
      EXPECT_TRUE(SecretPathRefusal(words, home)) << words[1] << " " << d;
    }
  }
  EXPECT_FALSE(SecretPathRefusal({"grep", "-r", "token", (root / "srv").string()}, home));
  EXPECT_FALSE(SecretPathRefusal({"ls", (root / "opt").string()}, home));

  unsetenv("CLOUDSDK_CONFIG");
  unsetenv("KUBECONFIG");
  fs::remove_all(root);
}

}  // namespace
}  // namespace dozurazi::policy
