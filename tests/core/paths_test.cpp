#include "core/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(Paths, WriteFileAtomicReplacesKeepingTheMode) {
  auto dir = fs::temp_directory_path() / ("paths_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto file = (dir / "f.json").string();
  ASSERT_TRUE(WriteFileAtomic(file, "old", 0600));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // a new file gets the mode asked for
  ASSERT_TRUE(WriteFileAtomic(file, "new contents", 0644));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // an existing one keeps its own
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "new contents");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Dotfile managers keep the real file elsewhere and link it in place.
// A writer killed before its rename leaves its temporary file; the next
// write of the same file removes those of writers no longer alive, and only
// those.
TEST(Paths, WriteFileAtomicRemovesTheTemporariesOfDeadWriters) {
  auto dir = fs::temp_directory_path() / ("paths_stale_" + std::to_string(getpid()));
  fs::create_directories(dir);
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  auto stale = dir / ("f.json.tmp-" + std::to_string(dead) + "-AbC123");
  auto alive = dir / ("f.json.tmp-" + std::to_string(getppid()) + "-XyZ789");
  auto other = dir / ("g.json.tmp-" + std::to_string(dead) + "-AbC123");
  for (const auto& p : {stale, alive, other}) std::ofstream(p) << "half";
  ASSERT_TRUE(WriteFileAtomic((dir / "f.json").string(), "whole", 0600));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(other));
  fs::remove_all(dir);
}

TEST(Paths, WriteFileAtomicWritesThroughLinksAndKeepsThem) {
  auto dir = fs::temp_directory_path() / ("paths_link_test_" + std::to_string(getpid()));
  fs::create_directories(dir / "dotfiles");
  const std::string target = (dir / "dotfiles" / "config.yaml").string();
  const std::string middle = (dir / "middle").string();
  const std::string link = (dir / "config.yaml").string();
  ASSERT_TRUE(WriteFileAtomic(target, "old", 0600));
  fs::create_symlink("dotfiles/config.yaml", middle);  // relative to its folder
  fs::create_symlink(middle, link);

  ASSERT_TRUE(WriteFileAtomic(link, "new", 0644));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(middle));
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(ModeOf(target), 0600u);
  // The temporary file went beside the target, and none is left anywhere.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);

  // An existing mode is capped where asked (a login file never opens up).
  fs::permissions(target, fs::perms(0644));
  ASSERT_TRUE(WriteFileAtomic(link, "secret", 0600, 0700));
  EXPECT_EQ(ModeOf(target), 0600u);

  // A link to a file not made yet makes that file.
  const std::string dangling = (dir / "dangling").string();
  fs::create_symlink(dir / "dotfiles" / "new.yaml", dangling);
  ASSERT_TRUE(WriteFileAtomic(dangling, "made", 0640));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadAll((dir / "dotfiles" / "new.yaml").string()), "made");
  EXPECT_EQ(ModeOf((dir / "dotfiles" / "new.yaml").string()), 0640u);
  fs::remove_all(dir);
}

TEST(Paths, WriteFileAtomicRefusesToReplaceWhatIsNotAFile) {
  auto dir = fs::temp_directory_path() / ("paths_fifo_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string fifo = (dir / "config.yaml").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto r = WriteFileAtomic(fifo, "x", 0644);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "open " + fifo + ": not a regular file");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  fs::remove_all(dir);
}

TEST(Paths, WriteFileAtomicReportsAMissingFolder) {
  auto r = WriteFileAtomic("/nonexistent-dir-xyz/f", "x", 0644);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("/nonexistent-dir-xyz/f"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::core
