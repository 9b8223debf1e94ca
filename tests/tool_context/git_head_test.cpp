// The branch read from a repository's files must be what git itself says,
// in every layout it claims to know; elsewhere it must step aside.
#include "tool_context/git_head.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace dozurazi::tool_context {
namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  if (pclose(pipe) != 0) return "<failed>";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// What the probe command gives in `dir`: its output, or empty when it fails.
std::string GitSays(const fs::path& dir) {
  std::string out = Shell("cd '" + dir.string() + "' && git rev-parse --abbrev-ref HEAD");
  return out == "<failed>" ? "" : out;
}

class GitHeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("git --version").rfind("git version", 0) != 0) GTEST_SKIP() << "git is not installed";
    root_ = fs::temp_directory_path() / ("git_head_" + std::to_string(getpid()));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Git(const fs::path& dir, const std::string& args) {
    ASSERT_NE(Shell("cd '" + dir.string() + "' && git -c user.name=t -c user.email=t@example.com " +
                    args),
              "<failed>")
        << args;
  }

  // The file reading either agrees with git or steps aside; `expect_read`
  // says which this layout should give.
  void Check(const fs::path& dir, bool expect_read) {
    auto read = ReadGitHead(dir.string(), {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(read.has_value(), expect_read) << dir;
    if (read) {
      EXPECT_EQ(*read, GitSays(dir)) << dir;
    }
  }

  fs::path root_;
};

TEST_F(GitHeadTest, AgreesWithGitOrStepsAside) {
  const fs::path repo = root_ / "repo";
  fs::create_directories(repo / "deep" / "er");
  Git(repo, "init -q -b main");
  Check(repo, false);  // unborn: git fails, so the command decides
  Git(repo, "commit -q --allow-empty -m one");
  Check(repo, true);
  Check(repo / "deep" / "er", true);

  Git(repo, "checkout -q -b feature/slash");
  Check(repo, true);
  Git(repo, "pack-refs --all");
  Check(repo, true);  // the branch is only in packed-refs now

  Git(repo, "checkout -q --detach");
  Check(repo, true);
  EXPECT_EQ(*ReadGitHead(repo.string(), {}), "HEAD");

  Git(repo, "checkout -q main");
  Git(repo, "worktree add -q ../linked -b other");
  Check(root_ / "linked", true);
  Git(root_ / "linked", "checkout -q --orphan unborn");
  Check(root_ / "linked", false);

  // A GIT_ variable that may change what git finds leaves it to git; how
  // git talks to remotes does not.
  EXPECT_FALSE(ReadGitHead(repo.string(), {"GIT_DIR=/elsewhere"}));
  EXPECT_FALSE(ReadGitHead(repo.string(), {"GIT_CONFIG_COUNT=1"}));
  EXPECT_TRUE(ReadGitHead(repo.string(), {"GIT_SSL_CAINFO=/etc/ssl/ca.pem"}));
}

TEST_F(GitHeadTest, OutsideARepositoryThereIsNoBranch) {
  // Only meaningful where no folder above the temporary one is a repository.
  if (GitSays(root_) != "") GTEST_SKIP() << "the temporary folder lies in a repository";
  EXPECT_EQ(ReadGitHead(root_.string(), {}), std::optional<std::string>(""));
}

}  // namespace
}  // namespace dozurazi::tool_context
