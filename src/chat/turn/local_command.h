#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "chat/turn/consent.h"
#include "chat/turn/notice.h"
#include "client/client.h"
#include "client/event.h"
#include "core/context.h"
#include "executor/executor.h"

namespace dozurazi::chat {

// The local command round trip, the one place where a command the service
// asks for is run here and its outcome goes back: the front ends decide only
// when each step runs and how its notices are shown.

// The tool type as shown to the user: "bash" when the service named none,
// which is also the route the executor takes then.
std::string ShownToolType(const client::LocalToolData& tool);

// Runs the command under the executor's safety policy and time limit; an
// unsafe or failed command is a result too, never a skipped step.
executor::CommandResult RunLocalCommand(const executor::Executor& executor,
                                        const core::Context& ctx,
                                        const client::LocalToolData& tool);

// Carries out a settled step: the refusal it holds, or the run; `took` is
// how long the run itself lasted (no time spent asking).
executor::CommandResult CarryOut(const ConsentStep& step, const executor::Executor& executor,
                                 const core::Context& ctx, const client::LocalToolData& tool,
                                 std::chrono::steady_clock::duration& took);

// Posts the outcome to the service; the kResultNotPosted notice when that
// failed, nothing when it arrived.
std::optional<TurnNotice> PostLocalCommandResult(const client::Client& client,
                                                 const core::Context& ctx,
                                                 const std::string& tool_call_id,
                                                 const executor::CommandResult& result);

// True when the safety policy refused the command, so it never ran.
bool WasRefused(const executor::CommandResult& result);

// The notice before the command runs and the one after it; a refused
// command gets kLocalCommandRefused after, and no notice before.
TurnNotice LocalCommandStarted(const client::LocalToolData& tool);
TurnNotice LocalCommandFinished(const client::LocalToolData& tool,
                                const executor::CommandResult& result);

}  // namespace dozurazi::chat
