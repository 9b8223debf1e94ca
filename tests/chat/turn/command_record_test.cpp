// The record of local commands: each line as JSON with its fields, for a
// command that ran, one the user declined and ones refused; the file's rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "chat/turn/command_record.h"
#include "chat/turn/command_record_file.h"
#include "chat/turn/consent.h"

namespace dozurazi::chat {
namespace {

namespace fs = std::filesystem;
using config::LocalCommandMode;
using nlohmann::json;

const auto kNow = std::chrono::system_clock::from_time_t(1767225600);  // 2026-01-01

client::LocalToolData Tool(std::string command, std::string type = "bash") {
  return {"call-1", std::move(command), "", std::move(type)};
}

executor::CommandResult Ran(std::string out, int64_t status) {
  executor::CommandResult result;
  result.Stdout = std::move(out);
  result.ExitCode = status;
  return result;
}

TEST(CommandRecordTest, EachLineIsJsonWithItsFields) {
  struct Case {
    std::string name;
    client::LocalToolData tool;
    Decider decided_by;
    executor::CommandResult result;
    json want;  // the fields that differ between the cases
  };
  const std::vector<Case> cases = {
      {"ran",
       Tool("kubectl get pods", "kubectl"),
       Decider::kPolicy,
       Ran("pod-1\n", 0),
       {{"route", "direct"},
        {"tool_type", "kubectl"},
        {"words", {"kubectl", "get", "pods"}},
        {"verdict", "allowed"},
        {"reason", ""},
        {"decided_by", "policy"},
        {"outcome", "ran"},
        {"exit_status", 0},
        {"bytes_posted", 6}}},
      {"declined",
       Tool("echo hi"),
       Decider::kUser,
       RefusedResult(kUserDeclined),
       {{"route", "bash"},
        {"words", {"echo", "hi"}},
        {"verdict", "refused"},
        {"reason", kUserDeclined},
        {"decided_by", "user"},
        {"outcome", "refused"},
        {"exit_status", nullptr},
        {"bytes_posted", kUserDeclined.size()}}},
      {"refused by the policy",
       Tool("rm -rf /tmp/x"),
       Decider::kPolicy,
       RefusedResult("Command blocked."),
       {{"verdict", "refused"},
        {"reason", "Command blocked."},
        {"decided_by", "policy"},
        {"outcome", "refused"},
        {"exit_status", nullptr}}},
      {"turned off",
       Tool("echo hi"),
       Decider::kMode,
       RefusedResult(kTurnedOff),
       {{"reason", kTurnedOff}, {"decided_by", "mode"}, {"outcome", "refused"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandProposal proposal = ProposeLocalCommand(c.tool);
    std::string line = EncodeCommandRecord(MakeCommandRecord(
        proposal, c.decided_by, c.result, std::chrono::milliseconds(42), 3, "T1", kNow));
    ASSERT_EQ(line.back(), '\n');
    ASSERT_EQ(line.find('\n'), line.size() - 1);
    json object = json::parse(line);
    for (const char* key : {"time", "thread_id", "tool_type", "route", "command", "words",
                            "verdict", "reason", "decided_by", "outcome", "exit_status",
                            "duration_ms", "bytes_shown", "bytes_posted", "sandbox"}) {
      EXPECT_TRUE(object.contains(key)) << key;
    }
    EXPECT_EQ(object["time"], "2026-01-01T00:00:00Z");
    EXPECT_EQ(object["thread_id"], "T1");
    EXPECT_EQ(object["command"], c.tool.Command);
    EXPECT_EQ(object["duration_ms"], 42);
    EXPECT_EQ(object["bytes_shown"], 3);
    EXPECT_EQ(object["sandbox"], "none");
    for (const auto& [key, value] : c.want.items()) EXPECT_EQ(object[key], value) << key;

    auto decoded = DecodeCommandRecord(line);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(EncodeCommandRecord(*decoded), line);
  }
}

TEST(CommandRecordTest, ALongCommandIsCutAndTheLineStaysWhole) {
  // Control characters grow sixfold as JSON escapes; é is cut on a boundary.
  for (std::string command :
       {"echo " + std::string(20000, 'x'), "echo " + std::string(5000, '\x01'), [] {
          std::string s = "echo ";
          for (int i = 0; i < 3000; ++i) s += "é";
          return s;
        }()}) {
    CommandProposal proposal = ProposeLocalCommand(Tool(command));
    std::string line = EncodeCommandRecord(
        MakeCommandRecord(proposal, Decider::kPolicy, Ran("", 0), {}, 0, "T1", kNow));
    EXPECT_LE(line.size(), kMaxCommandRecordBytes);
    json object = json::parse(line);
    EXPECT_EQ(object["truncated"], true);
    EXPECT_EQ(object["outcome"], "ran");
    EXPECT_TRUE(DecodeCommandRecord(line));
  }
}

TEST(ConsentTest, WhatEachModeDoes) {
  struct Case {
    LocalCommandMode mode;
    std::string command;
    bool allowed_before;  // the text was answered with `a` earlier
    ConsentStep::Kind kind;
    Decider by;
  };
  const std::vector<Case> cases = {
      {LocalCommandMode::kAuto, "echo hi", false, ConsentStep::Kind::kRun, Decider::kPolicy},
      {LocalCommandMode::kAsk, "echo hi", false, ConsentStep::Kind::kAsk, Decider::kUser},
      {LocalCommandMode::kAsk, "echo hi", true, ConsentStep::Kind::kRun, Decider::kUser},
      // Refused by the policy: never offered, the executor refuses it.
      {LocalCommandMode::kAsk, "rm -rf /", false, ConsentStep::Kind::kRun, Decider::kPolicy},
      {LocalCommandMode::kOff, "echo hi", true, ConsentStep::Kind::kRefuse, Decider::kMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CommandProposal proposal = ProposeLocalCommand(Tool(c.command));
    SessionAllowList allowed;
    if (c.allowed_before) allowed.insert(c.command);
    ConsentStep step = DecideLocalCommand(c.mode, proposal, allowed);
    EXPECT_EQ(step.kind, c.kind);
    EXPECT_EQ(step.decided_by, c.by);
  }
}

TEST(ConsentTest, TheDirectRouteOffersOnlyItsOwnProgram) {
  CommandProposal proposal = ProposeLocalCommand(Tool("ls /tmp", "kubectl"));
  EXPECT_FALSE(proposal.allowed);
  EXPECT_EQ(proposal.route, "direct");
  EXPECT_EQ(DecideLocalCommand(LocalCommandMode::kAsk, proposal, {}).kind, ConsentStep::Kind::kRun);
}

class CommandRecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dozurazi-commands-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/state/dozurazi/commands.jsonl";
  }
  void TearDown() override { fs::remove_all(dir_); }

  CommandRecord Record(std::string command) const {
    return MakeCommandRecord(ProposeLocalCommand(Tool(std::move(command))), Decider::kPolicy,
                             Ran("", 0), {}, 0, "T1", kNow);
  }

  std::string dir_;
  std::string path_;
};

TEST_F(CommandRecordFileTest, OwnerOnlyAndCorruptLinesSkipped) {
  CommandRecordFile file(path_);
  ASSERT_TRUE(file.Append(Record("echo one")));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(fs::path(path_).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  {
    std::ofstream out(path_, std::ios::app);
    out << "not json\n{\"time\":3}\n{\"half\":";  // a write cut short by a crash
  }
  ASSERT_TRUE(file.Append(Record("echo two")));
  auto records = file.Load();
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);  // the line glued to the cut one is lost too
  EXPECT_EQ((*records)[0].command, "echo one");
  ASSERT_TRUE(file.Append(Record("echo three")));
  records = file.Load();
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ(records->back().command, "echo three");
}

TEST_F(CommandRecordFileTest, TrimmedToTheNewestPastItsSize) {
  CommandRecordFile file(path_);
  const std::string padding(900, 'p');
  // Enough lines to pass the trim size once; an append past it trims.
  const size_t lines = kCommandRecordTrimBytes / 1000 + 10;
  uintmax_t largest = 0;
  for (size_t i = 0; i < lines; ++i) {
    ASSERT_TRUE(file.Append(Record("echo " + std::to_string(i) + padding)));
    largest = std::max(largest, fs::file_size(path_));
  }
  EXPECT_LE(largest, kCommandRecordTrimBytes + kMaxCommandRecordBytes);
  auto records = file.Load();
  ASSERT_TRUE(records);
  EXPECT_LT(records->size(), lines);
  EXPECT_EQ(records->back().command, "echo " + std::to_string(lines - 1) + padding);
}

TEST(CommandRecorderTest, RecordsNothingWhenOff) {
  EXPECT_TRUE(CommandRecorder().Record({}));
  EXPECT_FALSE(CommandRecorder().Enabled());
}

}  // namespace
}  // namespace dozurazi::chat
