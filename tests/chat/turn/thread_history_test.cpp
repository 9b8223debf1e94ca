// The local thread history: its records, its file's rules, and the choice
// of the thread to continue.
#include "chat/turn/thread_history.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "chat/turn/thread_record.h"

namespace dozurazi::chat {
namespace {

namespace fs = std::filesystem;

ThreadRecord Record(std::string id, std::string endpoint = "https://a.example",
                    std::string account = "acc-1") {
  return {.thread_id = std::move(id),
          .title = "",
          .endpoint = std::move(endpoint),
          .account = std::move(account),
          .time = "2026-12-19T00:40:05Z",
          .question = "why?"};
}

std::string Line(const ThreadRecord& record) {
  return EncodeThreadRecord(record).value();
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ThreadHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dozurazi-history-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/state/dozurazi/threads.jsonl";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
  std::string path_;
};

TEST(ThreadRecordTest, QuestionPreviewKeepsEightyCharactersOnOneLine) {
  struct Case {
    std::string question;
    std::string preview;
  } cases[] = {
      {"  why is\n\ncheckout\tslow?  ", "why is checkout slow?"},
      {std::string(100, 'a'), std::string(80, 'a')},
      // Characters, not bytes: 90 two-byte letters keep 80 whole ones.
      {[] {
         std::string s;
         for (int i = 0; i < 90; ++i) s += "é";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += "é";
         return s;
       }()},
      // No space is left hanging at the cut.
      {std::string(79, 'a') + " b" + std::string(10, 'c'), std::string(79, 'a')},
      {std::string(78, 'a') + " bc", std::string(78, 'a') + " b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuestionPreview(c.question), c.preview) << c.question;
}

TEST(ThreadRecordTest, EncodedRecordsDecodeAndStayUnderTheAppendSize) {
  ThreadRecord plain = Record("t-1");
  plain.title = "Checkout \x1b]0;latency\x07 \xff";
  std::string line = Line(plain);
  EXPECT_TRUE(line.ends_with("}\n"));
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << "escaped, never raw";
  auto decoded = DecodeThreadRecord(line);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->title, "Checkout \x1b]0;latency\x07 \xEF\xBF\xBD");

  // A huge title goes first, then the question; a huge id cannot be kept.
  ThreadRecord long_title = Record("t-2");
  long_title.title = std::string(10000, '\x01');
  auto cut = DecodeThreadRecord(Line(long_title));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->title, "");
  EXPECT_EQ(cut->question, "why?");
  EXPECT_LE(Line(long_title).size(), kMaxRecordBytes);
  EXPECT_FALSE(EncodeThreadRecord(Record(std::string(5000, 'x'))));
}

TEST(ThreadRecordTest, MergeKeepsOneEntryPerThreadNewestFirstAndSkipsCorruptLines) {
  ThreadRecord first = Record("t-1");
  first.question = "first question";
  ThreadRecord later = Record("t-1");
  later.question = "second question";
  later.title = "Checkout latency";
  later.time = "2026-12-19T01:00:00Z";
  ThreadRecord other = Record("t-2");
  ThreadRecord same_id_elsewhere = Record("t-1", "https://b.example");
  std::string text = Line(first) + "not json\n" + Line(other) + "{\"thread_id\":7}\n" + "[1,2]\n" +
                     "{\"title\":\"no id\"}\n" + "{\"thread_id\":\"t-9\"" + "\n" +
                     Line(same_id_elsewhere) + Line(later) + "\xff\xfe\n";
  auto threads = MergeThreadRecords(text, 10);
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads[0].thread_id, "t-1");
  EXPECT_EQ(threads[0].endpoint, "https://a.example");
  EXPECT_EQ(threads[0].title, "Checkout latency");
  EXPECT_EQ(threads[0].question, "first question");
  EXPECT_EQ(threads[0].time, "2026-12-19T01:00:00Z");
  EXPECT_EQ(threads[1].endpoint, "https://b.example");
  EXPECT_EQ(threads[2].thread_id, "t-2");
  EXPECT_EQ(MergeThreadRecords(text, 1).size(), 1u);
}

TEST(ThreadHistoryPathTest, StateHomeWhenAbsoluteElseHome) {
  struct Case {
    core::EnvMap env;
    std::string path;
  } cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.local/state/dozurazi/threads.jsonl"},
      {{{"HOME", "/home/u"}, {"XDG_STATE_HOME", "/var/st"}}, "/var/st/dozurazi/threads.jsonl"},
      {{{"HOME", "/home/u"}, {"XDG_STATE_HOME", "relative"}},
       "/home/u/.local/state/dozurazi/threads.jsonl"},
      {{{"HOME", "/home/u"}, {"XDG_STATE_HOME", ""}},
       "/home/u/.local/state/dozurazi/threads.jsonl"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThreadHistoryPath(c.env).value(), c.path);
}

TEST_F(ThreadHistoryTest, AppendCreatesAPrivateFolderAndFile) {
  ThreadHistory history(path_);
  ASSERT_TRUE(history.Append(Record("t-1")));
  EXPECT_EQ(Mode(dir_ + "/state/dozurazi"), 0700u);
  EXPECT_EQ(Mode(path_), 0600u);
  EXPECT_EQ(ReadAll(path_), Line(Record("t-1")));

  // A file someone widened is narrowed again on the next append.
  ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  ASSERT_TRUE(history.Append(Record("t-2")));
  EXPECT_EQ(Mode(path_), 0600u);
  auto threads = history.Load();
  ASSERT_TRUE(threads);
  ASSERT_EQ(threads->size(), 2u);
  EXPECT_EQ((*threads)[0].thread_id, "t-2");
}

TEST_F(ThreadHistoryTest, MissingFileIsEmptyAndAFolderInItsPlaceIsAnError) {
  ThreadHistory history(path_);
  auto empty = history.Load();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_TRUE(history.Clear());
  EXPECT_FALSE(fs::exists(path_));

  fs::create_directories(path_);
  EXPECT_FALSE(history.Append(Record("t-1")));
  EXPECT_FALSE(history.Load());
}

TEST_F(ThreadHistoryTest, ClearEmptiesTheFile) {
  ThreadHistory history(path_);
  ASSERT_TRUE(history.Append(Record("t-1")));
  ASSERT_TRUE(history.Clear());
  EXPECT_EQ(ReadAll(path_), "");
  EXPECT_EQ(Mode(path_), 0600u);
  EXPECT_TRUE(history.Load()->empty());
}

TEST_F(ThreadHistoryTest, GrowingPastTheTrimSizeKeepsTheLastThousandThreads) {
  ThreadHistory history(path_);
  // Written directly: appending this many one by one is the slow way to the
  // same file.
  fs::create_directories(fs::path(path_).parent_path());
  std::string text;
  int written = 0;
  ThreadRecord old = Record("");
  old.title = std::string(150, 't');
  while (text.size() <= kHistoryTrimBytes) {
    old.thread_id = "old-" + std::to_string(written++);
    text += Line(old);
  }
  {
    std::ofstream out(path_);
    out << text;
  }
  ASSERT_TRUE(history.Append(Record("newest")));
  std::string kept = ReadAll(path_);
  EXPECT_LT(kept.size(), kHistoryTrimBytes);
  EXPECT_EQ(Mode(path_), 0600u);
  auto threads = history.Load();
  ASSERT_TRUE(threads);
  ASSERT_EQ(threads->size(), kHistoryThreads);
  EXPECT_EQ((*threads)[0].thread_id, "newest");
  EXPECT_EQ((*threads)[1].thread_id, "old-" + std::to_string(written - 1));
  EXPECT_EQ(threads->back().thread_id, "old-" + std::to_string(written - 999));
}

TEST_F(ThreadHistoryTest, LongTitlesAreTrimmedByBytesToo) {
  ThreadHistory history(path_);
  fs::create_directories(fs::path(path_).parent_path());
  ThreadRecord wide = Record("");
  wide.title = std::string(3000, 'w');
  {
    std::ofstream out(path_);
    for (int i = 0; i * 3100 <= static_cast<int>(kHistoryTrimBytes); ++i) {
      wide.thread_id = "wide-" + std::to_string(i);
      out << Line(wide);
    }
  }
  ASSERT_TRUE(history.Append(Record("newest")));
  EXPECT_LE(ReadAll(path_).size(), kHistoryKeptBytes);
  EXPECT_EQ(history.Load()->front().thread_id, "newest");
}

TEST_F(ThreadHistoryTest, ConcurrentAppendsFromTwoProcessesStayWhole) {
  constexpr int kPerProcess = 400;
  ThreadHistory history(path_);
  ASSERT_TRUE(history.Append(Record("first")));
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      ThreadRecord record = Record("");
      // Long lines, for the two writers' bytes to meet, yet too few to trim.
      record.title = std::string(800, static_cast<char>('a' + c));
      for (int i = 0; i < kPerProcess; ++i) {
        record.thread_id = std::to_string(c) + "-" + std::to_string(i);
        if (auto appended = history.Append(record); !appended) {
          std::fprintf(stderr, "%s\n", appended.error().message().c_str());
          _exit(1);
        }
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream lines(ReadAll(path_));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    auto record = DecodeThreadRecord(line);
    ASSERT_TRUE(record) << "a torn line: " << line.substr(0, 80);
    if (record->thread_id != "first") {
      EXPECT_EQ(record->title, std::string(800, record->thread_id[0] == '0' ? 'a' : 'b'));
    }
    ++count;
  }
  EXPECT_EQ(count, 2 * kPerProcess + 1);
}

// Appends from two processes while the file is being trimmed: a record
// written to the old file after the trim read it would vanish with it.
TEST_F(ThreadHistoryTest, AppendsRacingATrimLoseNothing) {
  constexpr int kPerProcess = 450;
  ThreadHistory history(path_);
  fs::create_directories(fs::path(path_).parent_path());
  {
    // Just past the trim size with wide old threads, so the first appends
    // trim, and the trim keeps all of the new short ones.
    std::ofstream out(path_);
    ThreadRecord wide = Record("");
    wide.title = std::string(3000, 'w');
    for (int i = 0; i * 3100 <= static_cast<int>(kHistoryTrimBytes); ++i) {
      wide.thread_id = "wide-" + std::to_string(i);
      out << Line(wide);
    }
  }
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int i = 0; i < kPerProcess; ++i) {
        auto appended = history.Append(Record(std::to_string(c) + "-" + std::to_string(i)));
        if (!appended || !appended->trim) _exit(1);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_LT(ReadAll(path_).size(), kHistoryTrimBytes);  // it was trimmed
  auto threads = history.Load();
  ASSERT_TRUE(threads);
  std::set<std::string> ids;
  for (const ThreadRecord& thread : *threads) ids.insert(thread.thread_id);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kPerProcess; ++i) {
      EXPECT_TRUE(ids.contains(std::to_string(c) + "-" + std::to_string(i))) << c << "-" << i;
    }
  }
}

// A record that does not fit (a full disk, here a file size limit) leaves the
// file as it was, says why, and the next record starts on a line of its own.
TEST_F(ThreadHistoryTest, ARecordThatDoesNotFitLeavesTheFileAsItWas) {
  ThreadHistory history(path_);
  ASSERT_TRUE(history.Append(Record("before")));
  const std::string before = ReadAll(path_);
  ThreadRecord big = Record("too-big");
  big.title = std::string(2000, 'b');
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Past the limit a write is cut short, then fails with EFBIG (instead of
    // the signal that would end the process).
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{.rlim_cur = before.size() + 100, .rlim_max = RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto appended = history.Append(big);
    std::string message = appended ? "appended" : appended.error().message();
    (void)!write(pipe_fds[1], message.data(), message.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  char buffer[512] = {};
  ssize_t got = read(pipe_fds[0], buffer, sizeof buffer - 1);
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0),
            "writing " + path_ + ": File too large");
  EXPECT_EQ(ReadAll(path_), before);
  ASSERT_TRUE(history.Append(Record("after")));
  EXPECT_EQ(ReadAll(path_), before + Line(Record("after")));
}

TEST_F(ThreadHistoryTest, LatestPicksTheNewestThreadOfTheEndpointAndAccount) {
  ThreadHistory history(path_);
  for (const ThreadRecord& record :
       {Record("a-old"), Record("b-1", "https://b.example"),
        Record("a-other-acc", "https://a.example", "acc-2"), Record("a-new", "https://A.example/"),
        Record("b-2", "https://b.example", "acc-2")}) {
    ASSERT_TRUE(history.Append(record));
  }
  struct Case {
    std::string endpoint;
    std::string account;
    std::string thread;  // empty: none
  } cases[] = {
      {"https://a.example", "acc-1", "a-new"},  // the endpoint compared normalised
      {"https://a.example", "acc-2", "a-other-acc"},
      {"https://b.example", "acc-1", "b-1"},
      {"https://b.example", "acc-2", "b-2"},
      {"https://c.example", "acc-1", ""},
      {"https://a.example", "acc-3", ""},
  };
  for (const Case& c : cases) {
    auto latest = history.Latest(c.endpoint, c.account);
    ASSERT_TRUE(latest);
    EXPECT_EQ(*latest ? (*latest)->thread_id : "", c.thread) << c.endpoint << " " << c.account;
  }
}

}  // namespace
}  // namespace dozurazi::chat
