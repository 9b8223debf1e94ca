// A continued thread opens with what the local history knows of it.

#include "chat/screen/stream/resume.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "chat/turn/thread_history.h"
#include "core/environment.h"

namespace dozurazi::chat {
namespace {

TEST(ResumeTest, TheHistorysRecordOfTheThreadBecomesTheOpeningNotice) {
  char dir[] = "/tmp/dozurazi-resume-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old != nullptr ? old : "";
  setenv("XDG_STATE_HOME", dir, 1);
  auto path = ThreadHistoryPath(core::ProcessEnvironment());
  ASSERT_TRUE(path);
  ThreadRecord record{"T-5", "Disk pressure",        "https://x",
                      "acc", "2027-01-04T18:00:00Z", "why are the disks full?"};
  ASSERT_TRUE(ThreadHistory(*path).Append(record));

  auto found = FindResumedThread("T-5");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, "Disk pressure");
  EXPECT_EQ(ResumeNotice(*found),
            "Continuing **Disk pressure** (last used 2027-01-04T18:00:00Z).\n\n"
            "It began with: “why are the disks full?”");
  EXPECT_FALSE(FindResumedThread("T-unknown"));
  EXPECT_FALSE(FindResumedThread(""));
  // Without a title the thread's id names it.
  record.title.clear();
  EXPECT_TRUE(ResumeNotice(record).starts_with("Continuing **T-5**"));

  if (old != nullptr) {
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dozurazi::chat
