#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/turn/local_command.h"
#include "chat/turn/request.h"
#include "mock_service.h"

namespace dozurazi::chat {
namespace {

using Kind = TurnNotice::Kind;

TEST(TurnRequestTest, EmptyTextsAreLeftOutAndTheContextIsSentWhenGiven) {
  tool_context::LocalToolContext local;
  local.OS.OS = "linux";
  const struct {
    TurnInput input;
    std::optional<std::string> thread;
    std::optional<std::string> entity;
    bool has_context;
  } cases[] = {
      {{"why?", nullptr, "", ""}, std::nullopt, std::nullopt, false},
      {{"why?", &local, "th-1", ""}, "th-1", std::nullopt, true},
      {{"why?", &local, "", "payments-api"}, std::nullopt, "payments-api", true},
  };
  for (const auto& c : cases) {
    client::ChatRequest request = NewTurnRequest(c.input);
    EXPECT_EQ(request.Message, "why?");
    EXPECT_TRUE(request.CLIMode);
    EXPECT_EQ(request.ThreadID, c.thread);
    EXPECT_EQ(request.EntityName, c.entity);
    ASSERT_EQ(request.LocalToolContext.has_value(), c.has_context);
    if (c.has_context) {
      EXPECT_EQ(*request.LocalToolContext, local.ToJSON());
    }
  }
}

TEST(LocalCommandTest, NoticesNameTheToolTypeAndTheOutcome) {
  executor::Executor executor = executor::NewExecutor(std::chrono::seconds(10));
  const struct {
    client::LocalToolData tool;
    Kind finished;
    std::string subject;
  } cases[] = {
      {{"c1", "echo hi", "", ""}, Kind::kLocalCommandCompleted, "bash"},
      // The policy refuses; the refusal is the command's outcome.
      {{"c2", "rm -rf /tmp/x", "", "bash"}, Kind::kLocalCommandRefused, "bash"},
      {{"c3", "echo hi; reboot", "", ""}, Kind::kLocalCommandRefused, "bash"},
      {{"c4", "cat /nonexistent/file", "", ""}, Kind::kLocalCommandFailed, "bash"},
  };
  for (const auto& c : cases) {
    TurnNotice started = LocalCommandStarted(c.tool);
    EXPECT_EQ(started.kind, Kind::kLocalCommandStarted);
    EXPECT_EQ(started.subject, c.subject);
    EXPECT_EQ(started.detail, c.tool.Command);

    executor::CommandResult result = RunLocalCommand(executor, core::Context::Background(), c.tool);
    TurnNotice finished = LocalCommandFinished(c.tool, result);
    EXPECT_EQ(finished.kind, c.finished) << c.tool.Command;
    EXPECT_EQ(finished.subject, c.subject);
    EXPECT_EQ(finished.detail, result.Error);
    if (c.finished == Kind::kLocalCommandRefused) {
      EXPECT_FALSE(result.Error.empty());
    }
  }
}

TEST(LocalCommandTest, TheOutcomeReachesTheServiceOrBecomesAWarning) {
  auto started = mock::MockService::Start(mock::Scenario{});
  ASSERT_TRUE(started) << started.error().message();
  std::unique_ptr<mock::MockService> service = std::move(*started);
  executor::CommandResult result{"out\n", "", 0, ""};

  client::Client reachable = client::NewClient(service->BaseURL(), "tok-1");
  EXPECT_FALSE(
      PostLocalCommandResult(reachable, core::Context::Background(), "call-7", result).has_value());
  std::vector<mock::RecordedRequest> requests = service->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/cli/tool-result");
  EXPECT_EQ(nlohmann::json::parse(requests[0].body)["tool_call_id"], "call-7");

  // A service that is gone: the turn goes on, with a warning to show.
  const std::string gone = service->BaseURL();
  service->Stop();
  client::Client unreachable = client::NewClient(gone, "tok-1");
  auto warning = PostLocalCommandResult(unreachable, core::Context::Background(), "call-8", result);
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(warning->kind, Kind::kResultNotPosted);
  EXPECT_FALSE(warning->detail.empty());
}

}  // namespace
}  // namespace dozurazi::chat
