#include "chat/turn/local_command.h"

#include "client/api_types.h"

namespace dozurazi::chat {

std::string ShownToolType(const client::LocalToolData& tool) {
  return tool.ToolType.empty() ? "bash" : tool.ToolType;
}

executor::CommandResult RunLocalCommand(const executor::Executor& executor,
                                        const core::Context& ctx,
                                        const client::LocalToolData& tool) {
  return executor.ExecuteCommand(ctx, tool.Command, tool.ToolType);
}

executor::CommandResult CarryOut(const ConsentStep& step, const executor::Executor& executor,
                                 const core::Context& ctx, const client::LocalToolData& tool,
                                 std::chrono::steady_clock::duration& took) {
  took = {};
  if (step.kind == ConsentStep::Kind::kRefuse) return step.refusal;
  auto started = std::chrono::steady_clock::now();
  executor::CommandResult result = RunLocalCommand(executor, ctx, tool);
  took = std::chrono::steady_clock::now() - started;
  return result;
}

std::optional<TurnNotice> PostLocalCommandResult(const client::Client& client,
                                                 const core::Context& ctx,
                                                 const std::string& tool_call_id,
                                                 const executor::CommandResult& result) {
  client::ToolResultRequest request =
      client::NewToolResultRequest(tool_call_id, result.Combined(), result.ExitCode, result.Error);
  core::Status posted = client.SubmitToolResult(ctx, request);
  if (posted) return std::nullopt;
  return TurnNotice{TurnNotice::Kind::kResultNotPosted, "", posted.error().message()};
}

bool WasRefused(const executor::CommandResult& result) {
  return result.Outcome == executor::CommandOutcome::kRefused;
}

TurnNotice LocalCommandStarted(const client::LocalToolData& tool) {
  return TurnNotice{TurnNotice::Kind::kLocalCommandStarted, ShownToolType(tool), tool.Command};
}

TurnNotice LocalCommandFinished(const client::LocalToolData& tool,
                                const executor::CommandResult& result) {
  if (WasRefused(result)) {
    return TurnNotice{TurnNotice::Kind::kLocalCommandRefused, ShownToolType(tool), result.Error};
  }
  if (!result.Success()) {
    return TurnNotice{TurnNotice::Kind::kLocalCommandFailed, ShownToolType(tool), result.Error};
  }
  return TurnNotice{TurnNotice::Kind::kLocalCommandCompleted, ShownToolType(tool), ""};
}

}  // namespace dozurazi::chat
