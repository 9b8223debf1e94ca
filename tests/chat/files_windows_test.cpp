// Windows-only: the chat's files. The thread history under LockFileEx,
// appended to by several writers at once and trimmed in place while another
// process has it open; `/save`'s new file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "chat/screen/slash/transcript_export.h"
#include "chat/turn/thread_history.h"
#include "chat/turn/thread_record.h"
#include "core/unique_handle_windows.h"
#include "core/windows_dacl.h"

namespace dozurazi::chat {
namespace {

namespace fs = std::filesystem;
using dozurazi::testing::ExpectOwnerOnly;
using dozurazi::testing::kFolderInheritance;
using dozurazi::testing::ScratchFolder;

ThreadRecord Record(std::string id) {
  return {.thread_id = std::move(id),
          .title = "",
          .endpoint = "https://a.example",
          .account = "acc-1",
          .time = "2026-12-19T00:40:05Z",
          .question = "why?"};
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HistoryWindowsTest : public ::testing::Test {
 protected:
  ScratchFolder dir_{"dozurazi-history"};
  std::string path_ = dir_.Text("state\\dozurazi\\threads.jsonl");
  ThreadHistory history_{path_};
};

TEST(HistoryPathWindows, TheHomeIsTheUserProfile) {
  EXPECT_EQ(ThreadHistoryPath({{"USERPROFILE", "C:\\Users\\ada"}, {"HOME", "/home/ada"}}).value(),
            "C:\\Users\\ada\\.local\\state\\dozurazi\\threads.jsonl");
  EXPECT_EQ(ThreadHistoryPath({{"XDG_STATE_HOME", "D:\\state"}, {"USERPROFILE", "C:\\u"}}).value(),
            "D:\\state\\dozurazi\\threads.jsonl");
  // Windows' own place for a program's files, when the system names it.
  EXPECT_EQ(ThreadHistoryPath({{"USERPROFILE", "C:\\Users\\ada"},
                               {"LOCALAPPDATA", "C:\\Users\\ada\\AppData\\Local"}})
                .value(),
            "C:\\Users\\ada\\AppData\\Local\\dozurazi\\threads.jsonl");
  // A relative state folder would move with the working folder.
  EXPECT_EQ(ThreadHistoryPath({{"XDG_STATE_HOME", "state"}, {"USERPROFILE", "C:\\u"}}).value(),
            "C:\\u\\.local\\state\\dozurazi\\threads.jsonl");
}

// A history kept at the earlier place is read there while only it exists.
TEST_F(HistoryWindowsTest, TheEarlierPlaceIsReadWhileOnlyItExists) {
  const std::string home = dir_.Text("home");
  const std::string local = dir_.Text("local");
  const core::EnvMap env = {{"USERPROFILE", home}, {"LOCALAPPDATA", local}};
  const std::string earlier = home + "\\.local\\state\\dozurazi\\threads.jsonl";
  const std::string current = local + "\\dozurazi\\threads.jsonl";
  EXPECT_EQ(ThreadHistoryPath(env).value(), current);
  ASSERT_TRUE(ThreadHistory(earlier).Append(Record("t-old")));
  EXPECT_EQ(ThreadHistoryPath(env).value(), earlier);
  ASSERT_TRUE(ThreadHistory(current).Append(Record("t-new")));
  EXPECT_EQ(ThreadHistoryPath(env).value(), current);
}

TEST_F(HistoryWindowsTest, AppendMakesAPrivateFolderAndFileAndLoadReadsThemBack) {
  ASSERT_TRUE(history_.Append(Record("t-1")));
  ASSERT_TRUE(history_.Append(Record("t-2")));
  ExpectOwnerOnly(dir_.path() / "state", kFolderInheritance);
  ExpectOwnerOnly(path_, 0);
  auto threads = history_.Load();
  ASSERT_TRUE(threads) << threads.error().message();
  ASSERT_EQ(threads->size(), 2u);
  EXPECT_EQ((*threads)[0].thread_id, "t-2");
  EXPECT_EQ(ReadAll(path_),
            EncodeThreadRecord(Record("t-1")).value() + EncodeThreadRecord(Record("t-2")).value());
  ASSERT_TRUE(history_.Clear());
  EXPECT_EQ(ReadAll(path_), "");
}

TEST_F(HistoryWindowsTest, AFolderInThePlaceOfTheFileIsAnError) {
  fs::create_directories(path_);
  EXPECT_FALSE(history_.Append(Record("t-1")));
  EXPECT_FALSE(history_.Load());
}

TEST_F(HistoryWindowsTest, ConcurrentWritersLeaveWholeRecords) {
  constexpr int kWriters = 4;
  constexpr int kRecords = 50;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      // Each its own ThreadHistory: its own handles, as another process has.
      ThreadHistory mine(path_);
      for (int i = 0; i < kRecords; ++i) {
        EXPECT_TRUE(mine.Append(Record("w" + std::to_string(w) + "-" + std::to_string(i))));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  std::istringstream lines(ReadAll(path_));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(DecodeThreadRecord(line)) << line;
    ++count;
  }
  EXPECT_EQ(count, kWriters * kRecords);
}

TEST_F(HistoryWindowsTest, ATrimWorksWhileAnotherProcessHasTheFileOpen) {
  ASSERT_TRUE(history_.Append(Record("first")));
  // Another process reading the history, as Windows programs open files.
  core::UniqueHandle reader(CreateFileW(fs::path(path_).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader);
  // Long titles, so that a few hundred appends reach the trim size.
  const std::string pad(3000, 'x');
  int appended = 1;
  for (std::uintmax_t before = 0; fs::file_size(path_) >= before;) {
    before = fs::file_size(path_);
    ThreadRecord record = Record("t-" + std::to_string(appended++));
    record.title = pad;
    ASSERT_TRUE(history_.Append(record));
    ASSERT_LT(appended, 1000);
  }
  // The append that crossed the size trimmed: the newest threads stay.
  EXPECT_LE(fs::file_size(path_), kHistoryKeptBytes);
  auto threads = history_.Load();
  ASSERT_TRUE(threads);
  ASSERT_FALSE(threads->empty());
  EXPECT_EQ(threads->front().thread_id, "t-" + std::to_string(appended - 1));
  EXPECT_NE(threads->back().thread_id, "first");
  ExpectOwnerOnly(path_, 0);
}

TEST(SaveWindows, NewFilesNeverReplaceAnythingNorWriteToADevice) {
  ScratchFolder dir("dozurazi-save");
  const std::string path = dir.Text("chat.md");
  EXPECT_EQ(WriteNewFile(path, "one\n").value(), path);
  EXPECT_EQ(WriteNewFile(path, "two\n").value(), dir.Text("chat-2.md"));
  EXPECT_EQ(ReadAll(path), "one\n");
  EXPECT_EQ(ReadAll(dir.Text("chat-2.md")), "two\n");
  ExpectOwnerOnly(path, 0);
  // The stem is cut at the last dot of the name, not of a folder's.
  fs::create_directories(dir.path() / "v1.2");
  const std::string bare = dir.Text("v1.2\\notes");
  EXPECT_EQ(WriteNewFile(bare, "a").value(), bare);
  EXPECT_EQ(WriteNewFile(bare, "b").value(), bare + "-2");

  const fs::path saved_cwd = fs::current_path();
  fs::current_path(dir.path());
  auto device = WriteNewFile("CON", "text");
  fs::current_path(saved_cwd);
  ASSERT_TRUE(device) << device.error().message();
  EXPECT_EQ(*device, "CON-2");
  EXPECT_EQ(ReadAll(dir.path() / "CON-2"), "text");
}

}  // namespace
}  // namespace dozurazi::chat
