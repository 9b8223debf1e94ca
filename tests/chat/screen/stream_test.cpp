// One conversation turn of the chat against the mock service: sending,
// reading events, the local tool round trip and the ends of a turn.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/screen/stream/stream.h"
#include "chat/screen/view/layout.h"
#include "mock_service.h"
#include "screen_test_support.h"

namespace dozurazi::chat {
namespace {

using testing::KeyNamed;
using testing::Parts;
using testing::Press;
using testing::Pump;
using tui::KeyType;

std::string Ev(const std::string& kind, const std::string& data) {
  return R"({"event":")" + kind + R"(","data":)" + data + "}";
}

std::string Turn(const std::vector<std::string>& steps) {
  std::string out = R"({"steps":[)";
  for (size_t i = 0; i < steps.size(); ++i) out += (i ? "," : "") + steps[i];
  return out + "]}";
}

class ChatTurn : public ::testing::Test {
 protected:
  // Starts the mock with these turns (JSON objects of the scenario format).
  void Serve(const std::vector<std::string>& turns) {
    std::string json = R"({"chat":[)";
    for (size_t i = 0; i < turns.size(); ++i) json += (i ? "," : "") + turns[i];
    json += "]}";
    auto scenario = mock::ParseScenario(json);
    ASSERT_TRUE(scenario) << scenario.error().message();
    auto started = mock::MockService::Start(std::move(*scenario));
    ASSERT_TRUE(started) << started.error().message();
    mock_ = std::move(*started);
    m_ = NewModel(client::NewClient(mock_->BaseURL(), "vxl_test_token_1234"), "Acme",
                  mock_->BaseURL(), {}, tool_context::LocalToolContext{});
  }

  // Types `text`, presses Enter and plays the whole turn.
  void Say(const std::string& text) {
    m_.view.textarea.SetValue(text);
    Pump(m_, Press(m_, KeyNamed(KeyType::kEnter)));
  }

  std::vector<nlohmann::json> Bodies(const std::string& path) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : mock_->Requests()) {
      if (r.path == path) out.push_back(nlohmann::json::parse(r.body));
    }
    return out;
  }

  std::unique_ptr<mock::MockService> mock_;
  Model m_;
};

TEST_F(ChatTurn, TokensBecomeOneMessageAndTheThreadCarriesOver) {
  Serve(
      {Turn({Ev("connected", R"({"thread_id":"T1","chat_url":"https://x/T1","chat_title":"Pods"})"),
             Ev("token", R"({"content":"Hel"})"), Ev("token", R"({"content":"lo "})"),
             Ev("token", R"({"content":"there"})"), Ev("done", "{}")}),
       Turn({Ev("connected", "{}"), Ev("done", "{}")})});
  Say("  first question  ");

  ASSERT_EQ(m_.thread.messages.size(), 2u);
  EXPECT_EQ(m_.thread.messages[0].Role, MessageRole::kUser);
  EXPECT_EQ(m_.thread.messages[0].Content, "first question");
  EXPECT_EQ(m_.thread.messages[1].Role, MessageRole::kAssistant);
  EXPECT_EQ(m_.thread.messages[1].Content, "Hello there");
  EXPECT_FALSE(m_.turn.streaming);
  EXPECT_TRUE(m_.turn.streamState.GetContent().empty());
  EXPECT_EQ(m_.thread.threadID, "T1");
  EXPECT_EQ(m_.thread.threadURL, "https://x/T1");
  EXPECT_EQ(m_.thread.threadTitle, "Pods");

  // A `connected` without a thread leaves the thread as it was.
  Say("second");
  EXPECT_EQ(m_.thread.threadID, "T1");
  EXPECT_EQ(m_.thread.threadURL, "https://x/T1");

  auto bodies = Bodies("/cli/chat");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["message"], "first question");
  EXPECT_EQ(bodies[0]["cli_mode"], true);
  EXPECT_FALSE(bodies[0].contains("thread_id"));
  EXPECT_FALSE(bodies[0].contains("entity_name"));
  EXPECT_TRUE(bodies[0]["local_tool_context"].is_object());
  EXPECT_EQ(bodies[1]["thread_id"], "T1");
}

TEST_F(ChatTurn, TheEntityGoesWithEveryRequest) {
  Serve({Turn({Ev("done", "{}")})});
  m_.session.entityName = "checkout-service";
  Say("one");
  Say("two");
  auto bodies = Bodies("/cli/chat");
  ASSERT_EQ(bodies.size(), 2u);
  for (const auto& body : bodies) EXPECT_EQ(body["entity_name"], "checkout-service");
}

TEST_F(ChatTurn, HowTheReplyIsStored) {
  struct Case {
    std::string name;
    std::vector<std::string> steps;
    std::vector<std::string> stored;  // assistant messages after the turn
  };
  const std::vector<Case> cases = {
      {"tokens then the stream closes without done",
       {Ev("token", R"({"content":"partial"})")},
       {"partial"}},
      {"the stream closes without any event", {}, {}},
      {"response replaces the streamed tokens",
       {Ev("token", R"({"content":"draft"})"), Ev("response", R"({"content":"Final."})"),
        Ev("done", "{}")},
       {"Final."}},
      {"response without content", {Ev("response", "{}"), Ev("done", "{}")}, {""}},
      {"an unknown kind is skipped",
       {Ev("tool_error", R"({"message":"x"})"), Ev("token", R"({"content":"ok"})"),
        Ev("done", "{}")},
       {"ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve({Turn(c.steps)});
    Say("q");
    std::vector<std::string> stored;
    for (const auto& message : m_.thread.messages) {
      if (message.Role == MessageRole::kAssistant) stored.push_back(message.Content);
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_FALSE(m_.turn.streaming);
    EXPECT_FALSE(m_.turn.err);
  }
}

TEST_F(ChatTurn, ServiceErrorEndsTheTurn) {
  struct Case {
    std::string data;
    std::string err;
  };
  // An error without a text of its own still says that the turn failed.
  for (const Case& c : std::vector<Case>{{R"({"message":"rate limited"})", "rate limited"},
                                         {R"({"error":"boom"})", "boom"},
                                         {R"({"code":7})", std::string(kErrorWithoutText)},
                                         {R"({"message":""})", std::string(kErrorWithoutText)}}) {
    SCOPED_TRACE(c.data);
    Serve({Turn({Ev("token", R"({"content":"half"})"), Ev("error", c.data),
                 Ev("token", R"({"content":"never read"})")})});
    Say("q");
    EXPECT_FALSE(m_.turn.streaming);
    ASSERT_TRUE(m_.turn.err);
    EXPECT_EQ(m_.turn.err->message(), c.err);
    EXPECT_NE(renderMessages(m_, render::ColorProfile::kNone).find("✗ Error"), std::string::npos);
    // The text streamed before the failure stays, marked as failed; the
    // error box below it is in view.
    ASSERT_EQ(m_.thread.messages.size(), 2u);
    EXPECT_EQ(m_.thread.messages[1].Content, "half");
    EXPECT_EQ(m_.thread.messages[1].Ending, kReplyFailed);
    EXPECT_EQ(m_.turn.streamState.GetContent(), "");
    EXPECT_TRUE(m_.view.viewport.AtBottom());
  }
}

TEST_F(ChatTurn, OpeningFailureIsStoredAndTheMessageStays) {
  Serve({R"({"status":500,"body":"overloaded"})"});
  Say("hello");
  EXPECT_FALSE(m_.turn.streaming);
  ASSERT_TRUE(m_.turn.err);
  EXPECT_EQ(m_.turn.err->message(), "unexpected status 500: overloaded");
  ASSERT_EQ(m_.thread.messages.size(), 1u);
  EXPECT_EQ(m_.thread.messages[0].Content, "hello");
}

TEST_F(ChatTurn, LocalCommandRoundTrip) {
  struct Case {
    std::string command;
    ToolState status;
    std::string output;
    int exit_code;
  };
  for (const Case& c :
       std::vector<Case>{{"echo hi", ToolState::kDone, "hi\n", 0},
                         // Fails by its exit code only: no error text.
                         {"cat /nonexistent/dozurazi", ToolState::kError,
                          "\ncat: /nonexistent/dozurazi: No such file or directory\n", 1}}) {
    SCOPED_TRACE(c.command);
    Serve({Turn(
        {Ev("execute_local_tool",
            nlohmann::json{{"tool_call_id", "c1"}, {"command", c.command}, {"tool_type", "bash"}}
                .dump()),
         R"({"wait_tool_result":"c1","timeout_ms":5000})", Ev("token", R"({"content":"after"})"),
         Ev("done", "{}")})});
    Say("run it");

    ASSERT_EQ(m_.thread.messages.size(), 2u);
    const Message& reply = m_.thread.messages[1];
    EXPECT_EQ(reply.Content, "after");
    ASSERT_EQ(reply.Tools.size(), 1u);
    const ToolStatus& tool = *reply.Tools[0];
    EXPECT_EQ(tool.Tool, "bash");
    EXPECT_EQ(tool.Status, c.status);
    EXPECT_EQ(tool.Error, "");
    EXPECT_EQ(tool.Location, "cli");
    EXPECT_EQ(tool.Command, c.command);
    EXPECT_EQ(tool.Description, c.command);
    EXPECT_EQ(tool.Output, c.output);
    EXPECT_FALSE(m_.turn.currentTool);

    auto posted = Bodies("/cli/tool-result");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["tool_call_id"], "c1");
    EXPECT_EQ(posted[0]["result"], c.output);
    EXPECT_EQ(posted[0]["exit_code"], c.exit_code);
    EXPECT_FALSE(posted[0].contains("error"));
  }
}

TEST_F(ChatTurn, RefusedCommandIsReportedAsAFailure) {
  Serve({Turn({Ev("execute_local_tool",
                  R"({"tool_call_id":"c9","command":"rm -rf /tmp/x","tool_type":"bash"})"),
               R"({"wait_tool_result":"c9","timeout_ms":5000})", Ev("done", "{}")})});
  Say("clean up");
  auto posted = Bodies("/cli/tool-result");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted[0].contains("error"));
  EXPECT_NE(posted[0]["exit_code"], 0);
  // The record of a refused command carries the refusal.
  ASSERT_EQ(m_.turn.currentTurnTools.size(), 1u);
  EXPECT_EQ(m_.turn.currentTurnTools[0]->Status, ToolState::kError);
  EXPECT_EQ(m_.turn.currentTurnTools[0]->Error, posted[0]["error"]);
}

TEST_F(ChatTurn, ServerToolRecords) {
  Serve({Turn(
      {Ev("tool_end", R"({"tool":"ghost"})"),  // nothing in progress: ignored
       Ev("tool_start", R"({"tool":"dropped","description":"first"})"),
       Ev("tool_start", R"({"tool":"metrics","description":"event text",)"
                        R"("input":{"description":"from input","query":"rate"},"location":"eu"})"),
       Ev("tool_end", R"({"tool":"other name","output":"42 rows"})"),
       Ev("tool_start", R"({"tool":"logs","input":{"description":"","query":42}})"),
       Ev("tool_end", R"({"output":"x"})"), Ev("token", R"({"content":"ok"})"),
       Ev("done", "{}")})});
  Say("q");
  ASSERT_EQ(m_.thread.messages.size(), 2u);
  const auto& tools = m_.thread.messages[1].Tools;
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0]->Tool, "metrics");
  EXPECT_EQ(tools[0]->Description, "from input");
  EXPECT_EQ(tools[0]->Location, "eu");
  EXPECT_EQ(tools[0]->Status, ToolState::kDone);
  EXPECT_EQ(tools[0]->Output, "42 rows");
  EXPECT_EQ(tools[0]->Query, "rate");
  EXPECT_EQ(tools[1]->Description, "logs");  // empty descriptions fall back to the name
  EXPECT_EQ(tools[1]->Query, "");            // a query that is no text is none
}

// Results of a turn that is no longer the current one must not end or feed
// the turn now running; a local command's result is still posted.
TEST_F(ChatTurn, ResultsOfAnEarlierTurnAreKeptApart) {
  Serve({Turn({R"({"stall":true,"ms":0})"})});
  m_.view.textarea.SetValue("first");
  tui::Cmd open = Press(m_, KeyNamed(KeyType::kEnter));
  TurnID first = m_.turn.cancelFunc;
  Press(m_, KeyNamed(KeyType::kEsc));  // cancel the first turn
  EXPECT_FALSE(m_.turn.streaming);

  m_.view.textarea.SetValue("second");
  Press(m_, KeyNamed(KeyType::kEnter));
  ASSERT_TRUE(m_.turn.streaming);
  ASSERT_NE(m_.turn.cancelFunc, first);

  Update(m_, TurnMsg{first, streamErrorMsg{core::Error::Canceled()}});
  Update(m_, TurnMsg{first, streamEventMsg{client::Event{"done", std::nullopt}}});
  EXPECT_TRUE(m_.turn.streaming);
  EXPECT_FALSE(m_.turn.err);

  executor::CommandResult result;
  result.Stdout = "late";
  tui::Cmd cmd = Update(m_, TurnMsg{first, toolResultMsg{"old-call", result}});
  auto parts = Parts(cmd);
  ASSERT_EQ(parts.runs.size(), 1u);  // the post, and no second read of the stream
  EXPECT_TRUE(parts.runs[0]().empty());
  auto posted = Bodies("/cli/tool-result");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["tool_call_id"], "old-call");
  EXPECT_EQ(posted[0]["result"], "late");
  mock_->Stop();
}

TEST_F(ChatTurn, EscCancelsTheReadThatIsOutstanding) {
  Serve({Turn({Ev("token", R"({"content":"so far"})"), R"({"stall":true,"ms":0})"})});
  m_.view.textarea.SetValue("q");
  auto open = Parts(Press(m_, KeyNamed(KeyType::kEnter)));
  ASSERT_EQ(open.runs.size(), 1u);
  auto read = Parts(Update(m_, open.runs[0]()));  // opened: the stream's subscription
  ASSERT_EQ(read.runs.size(), 1u);
  auto next = Parts(Update(m_, read.runs[0]()));  // the token: the subscription reads on
  EXPECT_TRUE(next.runs.empty());
  EXPECT_EQ(m_.turn.streamState.GetContent(), "so far");

  Press(m_, KeyNamed(KeyType::kEsc));
  EXPECT_FALSE(m_.turn.streaming);
  // The stalled read ends because the turn's context was cancelled.
  tui::Msg ended = read.runs[0]();
  auto after = Parts(Update(m_, ended));
  EXPECT_TRUE(after.runs.empty());
  EXPECT_FALSE(m_.turn.streaming);
  if (m_.turn.err) {
    EXPECT_TRUE(m_.turn.err->IsCanceled()) << m_.turn.err->message();
  }
  mock_->Stop();
}

TEST_F(ChatTurn, ToolResultForAnotherCallLeavesTheRecordAndReadsOn) {
  Serve({Turn({R"({"stall":true,"ms":0})"})});
  m_.view.textarea.SetValue("q");
  auto open = Parts(Press(m_, KeyNamed(KeyType::kEnter)));
  Update(m_, open.runs[0]());
  handleStreamEvent(
      m_,
      client::Event{"execute_local_tool",
                    client::JsonObject::FromJson({{"tool_call_id", "c1"}, {"command", "echo x"}})});
  ASSERT_TRUE(m_.turn.currentTool);
  executor::CommandResult result;
  auto parts = Parts(Update(m_, toolResultMsg{"c2", result}));
  EXPECT_EQ(parts.runs.size(), 2u);  // the post and the next read
  ASSERT_TRUE(m_.turn.currentTool);
  EXPECT_EQ(m_.turn.currentTool->Status, ToolState::kRunning);
  EXPECT_TRUE(m_.turn.currentTurnTools.empty());
  EXPECT_TRUE(parts.runs[0]().empty());
  EXPECT_EQ(Bodies("/cli/tool-result").size(), 1u);
  mock_->Stop();
}

}  // namespace
}  // namespace dozurazi::chat
