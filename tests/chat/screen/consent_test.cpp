// The confirmation row of `local_commands: ask` (and `off`), driven through
// Update against the mock service: what waits, what each answer posts, and
// what the session's log keeps.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/screen/consent/local_command_step.h"
#include "chat/screen/stream/stream.h"
#include "chat/screen/view/layout.h"
#include "chat/turn/consent.h"
#include "mock_service.h"
#include "screen_test_support.h"

namespace dozurazi::chat {
namespace {

using config::LocalCommandMode;
using nlohmann::json;
using testing::KeyNamed;
using testing::Press;
using testing::Pump;
using testing::Rune;
using tui::KeyType;

std::string Ev(const std::string& kind, const std::string& data) {
  return R"({"event":")" + kind + R"(","data":)" + data + "}";
}

std::string Execute(const std::string& id, const std::string& command) {
  return Ev("execute_local_tool",
            json{{"tool_call_id", id}, {"command", command}, {"tool_type", "bash"}}.dump());
}

std::string WaitFor(const std::string& id) {
  return R"({"wait_tool_result":")" + id + R"(","timeout_ms":5000})";
}

class Confirmation : public ::testing::Test {
 protected:
  void Serve(const std::vector<std::string>& steps, LocalCommandMode mode) {
    std::string turn = R"({"chat":[{"steps":[)";
    for (size_t i = 0; i < steps.size(); ++i) turn += (i ? "," : "") + steps[i];
    auto scenario = mock::ParseScenario(turn + "]}]}");
    ASSERT_TRUE(scenario) << scenario.error().message();
    auto started = mock::MockService::Start(std::move(*scenario));
    ASSERT_TRUE(started) << started.error().message();
    mock_ = std::move(*started);
    m_ = NewModel(client::NewClient(mock_->BaseURL(), "vxl_test_token_1234"), "Acme",
                  mock_->BaseURL(), {}, tool_context::LocalToolContext{});
    m_.session.consent.mode = mode;
    Update(m_, tui::WindowSizeMsg{100, 40});
  }

  void Say(const std::string& text) {
    m_.view.textarea.SetValue(text);
    Pump(m_, Press(m_, KeyNamed(KeyType::kEnter)));
  }

  std::vector<json> Posted() const {
    std::vector<json> out;
    for (const auto& r : mock_->Requests()) {
      if (r.path == "/cli/tool-result") out.push_back(json::parse(r.body));
    }
    return out;
  }

  std::unique_ptr<mock::MockService> mock_;
  Model m_;
};

TEST_F(Confirmation, EachAnswerPostsWhatTheUserChose) {
  struct Case {
    std::string name;
    tui::Key key;
    json posted;  // the tool result the service gets
    std::string outcome;
  };
  const json declined = {{"tool_call_id", "c1"},
                         {"result", std::string(kUserDeclined)},
                         {"exit_code", 1},
                         {"error", std::string(kUserDeclined)}};
  const std::vector<Case> cases = {
      {"y runs it",
       Rune("y"),
       {{"tool_call_id", "c1"}, {"result", "hi\n"}, {"exit_code", 0}},
       "ran"},
      {"n declines", Rune("n"), declined, "refused"},
      {"Esc declines, and does not cancel the turn", KeyNamed(KeyType::kEsc), declined, "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve({Execute("c1", "echo hi"), WaitFor("c1"), Ev("token", R"({"content":"after"})"),
           Ev("done", "{}")},
          LocalCommandMode::kAsk);
    Say("check");

    // The turn waits: nothing ran or was posted, the row shows the command,
    // and the tool's clock has not started.
    ASSERT_TRUE(m_.turn.pendingCommand);
    EXPECT_TRUE(m_.turn.streaming);
    EXPECT_TRUE(Posted().empty());
    ASSERT_TRUE(m_.turn.currentTool);
    EXPECT_EQ(m_.turn.currentTool->StartTime, Clock::time_point{});
    std::string screen = RenderScreen(m_, render::ColorProfile::kNone);
    EXPECT_NE(screen.find("Run bash command?\n$ echo hi\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("route bash · folder "), std::string::npos);
    EXPECT_NE(screen.find("sandbox none"), std::string::npos);

    Pump(m_, Press(m_, c.key));
    EXPECT_FALSE(m_.turn.pendingCommand);
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], c.posted);
    // The turn went on to its end.
    EXPECT_FALSE(m_.turn.streaming);
    EXPECT_EQ(m_.thread.messages.back().Content, "after");
    EXPECT_EQ(RenderScreen(m_, render::ColorProfile::kNone).find("Run bash command?"),
              std::string::npos);

    auto records = m_.session.consent.log->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].decided_by, "user");
    EXPECT_EQ(records[0].outcome, c.outcome);
  }
}

TEST_F(Confirmation, AllowForTheSessionSkipsTheQuestionForTheSameTextOnly) {
  Serve({Execute("c1", "echo hi"), WaitFor("c1"), Execute("c2", "echo hi"), WaitFor("c2"),
         Execute("c3", "echo other"), WaitFor("c3"), Ev("done", "{}")},
        LocalCommandMode::kAsk);
  Say("check");
  ASSERT_TRUE(m_.turn.pendingCommand);
  Pump(m_, Press(m_, Rune("a")));
  // The same text ran without a question; another text asks again.
  ASSERT_TRUE(m_.turn.pendingCommand);
  EXPECT_EQ(m_.turn.pendingCommand->proposal.command, "echo other");
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[1]["result"], "hi\n");
  Pump(m_, Press(m_, Rune("n")));
  EXPECT_EQ(Posted().size(), 3u);
  EXPECT_FALSE(m_.turn.streaming);
}

TEST_F(Confirmation, OtherKeysWaitAndEExplains) {
  Serve({Execute("c1", "ls /tmp"), WaitFor("c1"), Ev("done", "{}")}, LocalCommandMode::kAsk);
  Say("check");
  ASSERT_TRUE(m_.turn.pendingCommand);
  Pump(m_, Press(m_, Rune("x")));
  Pump(m_, Press(m_, KeyNamed(KeyType::kEnter)));
  // Nothing reached the input, the service or the turn.
  EXPECT_TRUE(m_.turn.pendingCommand);
  EXPECT_EQ(m_.view.textarea.Value(), "");
  EXPECT_EQ(m_.view.statusNotice, kConfirmationKeys);
  EXPECT_TRUE(Posted().empty());

  Pump(m_, Press(m_, Rune("e")));
  EXPECT_TRUE(m_.turn.pendingCommand);
  EXPECT_NE(RenderScreen(m_, render::ColorProfile::kNone).find("Allowed: one read command of ls"),
            std::string::npos);
  Pump(m_, Press(m_, Rune("y")));
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0]["exit_code"], 0);
}

TEST_F(Confirmation, RefusedOrTurnedOffCommandsAreNeverOffered) {
  struct Case {
    LocalCommandMode mode;
    std::string command;
    std::string decided_by;
    std::string error;  // empty: the policy's own sentence
  };
  const std::vector<Case> cases = {
      {LocalCommandMode::kAsk, "rm -rf /tmp/x", "policy", ""},
      {LocalCommandMode::kOff, "echo hi", "mode", std::string(kTurnedOff)},
      {LocalCommandMode::kOff, "rm -rf /tmp/x", "mode", std::string(kTurnedOff)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Serve({Execute("c1", c.command), WaitFor("c1"), Ev("done", "{}")}, c.mode);
    Say("check");
    EXPECT_FALSE(m_.turn.pendingCommand);
    EXPECT_FALSE(m_.turn.streaming);
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["exit_code"], 1);
    if (!c.error.empty()) {
      EXPECT_EQ(posted[0]["error"], c.error);
    }
    EXPECT_NE(posted[0]["error"], "");
    auto records = m_.session.consent.log->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict, "refused");
    EXPECT_EQ(records[0].decided_by, c.decided_by);
  }
}

TEST_F(Confirmation, AQuestionOfAnEndedTurnIsDeclinedNotShown) {
  Serve({Ev("done", "{}")}, LocalCommandMode::kAsk);
  Say("first");
  TurnID ended = m_.turn.cancelFunc;
  Say("second");
  client::LocalToolData tool{"late", "echo late", "", "bash"};
  Pump(m_, Update(m_, TurnMsg{ended, CommandQuestionMsg{{tool, ProposeLocalCommand(tool)}}}));
  EXPECT_FALSE(m_.turn.pendingCommand);
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["tool_call_id"], "late");
  EXPECT_EQ(posted[0]["error"], std::string(kUserDeclined));
}

}  // namespace
}  // namespace dozurazi::chat
