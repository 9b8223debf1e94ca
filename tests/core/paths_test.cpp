#include "core/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dozurazi::core {
namespace {

namespace fs = std::filesystem;

TEST(Paths, JoinPathUsesOneSeparator) {
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(Paths, WriteFileAtomicReplacesWithFinalMode) {
  auto dir = fs::temp_directory_path() / ("paths_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto file = (dir / "f.json").string();
  ASSERT_TRUE(WriteFileAtomic(file, "old", 0644));
  ASSERT_TRUE(WriteFileAtomic(file, "new contents", 0600));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "new contents");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(Paths, WriteFileAtomicReportsAMissingFolder) {
  auto r = WriteFileAtomic("/nonexistent-dir-xyz/f", "x", 0644);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("/nonexistent-dir-xyz/f"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::core
