#include "policy/paths/path_words.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dozurazi::policy {
namespace {

using Words = std::vector<std::string>;

// Every way a word can carry a file name yields that name as a candidate.
TEST(PathWordsTest, CandidatesCoverEveryFormOfAPath) {
  struct C {
    std::string word;
    std::string expected;
  };
  const std::vector<C> cases = {
      {"/dev/zero", "/dev/zero"},
      {"--file=/dev/zero", "/dev/zero"},
      {"-f/dev/zero", "/dev/zero"},
      {"-vf/dev/zero", "/dev/zero"},
      {"@/dev/zero", "/dev/zero"},
      {"--cli-input-json=file:///dev/zero", "/dev/zero"},
      {"fileb://~/.aws/credentials", "~/.aws/credentials"},
      {"--from-file=key=/dev/zero", "/dev/zero"},
      {"a,/dev/zero", "/dev/zero"},
      {"/x:/dev/zero", "/dev/zero"},
      {"--filter=@/dev/zero", "/dev/zero"},
  };
  for (const auto& c : cases) {
    auto got = PathCandidates(c.word);
    EXPECT_NE(std::find(got.begin(), got.end(), c.expected), got.end()) << c.word;
  }
}

#ifndef _WIN32  // Windows' own reading is in file_probe_windows_test.cpp
TEST(PathWordsTest, LexicalPathsAndContainment) {
  EXPECT_EQ(LexicalPath("~/.aws/../.aws/credentials", "/h"), "/h/.aws/credentials");
  EXPECT_EQ(LexicalPath("~", "/h"), "/h");
  EXPECT_EQ(LexicalPath("/dev/./zero/", "/h"), "/dev/zero");
  EXPECT_EQ(LexicalPath("/a/../../proc", "/h"), "/proc");
  EXPECT_TRUE(IsWithin("/proc/self/environ", "/proc"));
  EXPECT_TRUE(IsWithin("/proc", "/proc"));
  EXPECT_FALSE(IsWithin("/process", "/proc"));
  EXPECT_TRUE(IsWithin("/anything", "/"));
}
#endif

}  // namespace
}  // namespace dozurazi::policy
