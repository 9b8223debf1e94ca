// `/save`: the conversation as Markdown, and a file that never replaces another.
#include "chat/screen/slash/transcript_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dozurazi::chat {
namespace {

namespace fs = std::filesystem;

// 2026-12-19 00:40:05 UTC plus `seconds`.
Clock::time_point At(int seconds) {
  return Clock::from_time_t(1797640805) + std::chrono::seconds(seconds);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Message> TurnWithACommandAndATable() {
  auto command = std::make_shared<ToolStatus>();
  command->Tool = "git";
  command->Status = ToolState::kDone;
  command->Location = "cli";
  command->Command = "git log --oneline -3";
  command->Output = "a1 fix ``` fence\nb2 second\nc3 third\n";
  auto server = std::make_shared<ToolStatus>();
  server->Tool = "search_logs";
  server->Status = ToolState::kDone;
  auto refused = std::make_shared<ToolStatus>();
  refused->Tool = "bash";
  refused->Status = ToolState::kError;
  refused->Command = "rm -rf /";
  refused->Error = "Command blocked: rm is not a read command.";
  Message reply{MessageRole::kAssistant,
                "Recent commits:\n\n| sha | what |\n|---|---|\n| a1 | fix \x1b[31m |\n",
                {server, command, refused},
                At(4)};
  return {Message{MessageRole::kUser, "what changed?", {}, At(0)}, reply};
}

TEST(TranscriptExport, TurnWithALocalCommandAndATable) {
  EXPECT_EQ(RenderTranscriptMarkdown(TurnWithACommandAndATable(), "th-7", "Recent changes"),
            "# Recent changes\n"
            "\n"
            "Thread: `th-7`\n"
            "\n"
            "## You — 2026-12-19 00:40:05 UTC\n"
            "\n"
            "what changed?\n"
            "\n"
            "## VEXlar AI — 2026-12-19 00:40:09 UTC\n"
            "\n"
            "- search_logs (done)\n"
            "\n"
            "```sh\n"
            "$ git log --oneline -3\n"
            "```\n"
            "\n"
            "````text\n"
            "a1 fix ``` fence\n"
            "b2 second\n"
            "c3 third\n"
            "````\n"
            "\n"
            "```sh\n"
            "$ rm -rf /\n"
            "```\n"
            "\n"
            "Failed: Command blocked: rm is not a read command.\n"
            "\n"
            "Recent commits:\n"
            "\n"
            "| sha | what |\n"
            "|---|---|\n"
            "| a1 | fix \xEF\xBF\xBD[31m |\n"
            "\n");
}

TEST(TranscriptExport, LongOutputKeepsItsFirstLines) {
  auto tool = std::make_shared<ToolStatus>();
  tool->Command = "seq 25";
  for (int i = 1; i <= 25; ++i) tool->Output += std::to_string(i) + "\n";
  std::string text =
      RenderTranscriptMarkdown({Message{MessageRole::kAssistant, "", {tool}, At(0)}}, "", "");
  EXPECT_TRUE(text.starts_with("# VEXlar AI conversation\n\n## VEXlar AI")) << text;
  EXPECT_NE(text.find("\n19\n20\n… (5 more lines)\n```\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n21\n"), std::string::npos);
}

TEST(TranscriptExport, DefaultNameCarriesAFileSafeThreadAndTheDate) {
  struct Case {
    std::string thread;
    std::string name;
  } cases[] = {
      {"th-7", "dozurazi-th-7-2026-12-19.md"},
      {"", "dozurazi-new-2026-12-19.md"},
      {"../../etc/x", "dozurazi-______etc_x-2026-12-19.md"},
      {"a b\x1b", "dozurazi-a_b_-2026-12-19.md"},
      {std::string(100, 'x'), "dozurazi-" + std::string(64, 'x') + "-2026-12-19.md"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultTranscriptName(c.thread, At(0)), c.name);
}

class TranscriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dozurazi-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(TranscriptFileTest, NeverWritesOverAnExistingFile) {
  struct Case {
    std::string name;
    std::string second;  // where a second save of the same name goes
  } cases[] = {
      {"chat.md", "chat-2.md"},
      {"notes", "notes-2"},
      {".hidden", ".hidden-2"},
  };
  for (const Case& c : cases) {
    std::string path = dir_ + "/" + c.name;
    ASSERT_EQ(WriteNewFile(path, "one").value(), path);
    ASSERT_EQ(WriteNewFile(path, "two").value(), dir_ + "/" + c.second);
    EXPECT_EQ(ReadAll(path), "one");
    EXPECT_EQ(ReadAll(dir_ + "/" + c.second), "two");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  auto failed = WriteNewFile(dir_ + "/missing/folder/x.md", "text");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message().find("No such file or directory"), std::string::npos);
}

TEST_F(TranscriptFileTest, SaveSaysWhereItWrote) {
  Model m;
  m.thread.messages = TurnWithACommandAndATable();
  m.thread.threadID = "th-7";
  std::string path = dir_ + "/t.md";
  EXPECT_EQ(SaveTranscript(m, path, At(0)), "Transcript saved to `" + path + "`.");
  EXPECT_EQ(SaveTranscript(m, path, At(0)), "Transcript saved to `" + dir_ + "/t-2.md`.");
  EXPECT_EQ(ReadAll(path), RenderTranscriptMarkdown(m.thread.messages, "th-7", ""));

  std::string cwd = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(SaveTranscript(m, "", At(0)), "Transcript saved to `dozurazi-th-7-2026-12-19.md`.");
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(dir_ + "/dozurazi-th-7-2026-12-19.md"));
  EXPECT_TRUE(SaveTranscript(m, dir_ + "/no/such/x.md", At(0))
                  .starts_with("Could not save the transcript: writing "));
}

}  // namespace
}  // namespace dozurazi::chat
