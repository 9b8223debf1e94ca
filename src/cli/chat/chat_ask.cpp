#include <chrono>

#include "chat/turn/request.h"
#include "cli/ask/ask_json.h"
#include "cli/ask/chat_ask_message.h"
#include "cli/ask/chat_ask_turn.h"
#include "cli/ask/piped_input.h"
#include "cli/ask/terminal_text.h"
#include "cli/ask/thinking_spinner.h"
#include "cli/auth/login.h"
#include "cli/chat/thread_choice.h"
#include "cli/endpoint_choice.h"
#include "cli/handlers.h"
#include "client/client.h"
#include "config/sandbox_setting.h"
#include "config/settings.h"
#include "core/environment.h"
#include "executor/executor.h"
#include "render/color_profile.h"
#include "tool_context/tool_context.h"

namespace dozurazi::cli {
namespace {

using namespace std::chrono_literals;

constexpr auto kContextBudget = 800ms;
constexpr auto kTurnLimit = std::chrono::seconds(300);
constexpr auto kCommandLimit = std::chrono::seconds(60);

core::Status AskOnce(const Invocation& inv) {
  core::Result<std::string> piped = readPipedStdin(inv.io);
  if (!piped) return core::Fail(piped.error());
  std::string message = BuildAskMessage(inv.words, *piped);
  if (message.empty()) {
    return core::Fail("no message provided. Pass an argument or pipe input via stdin");
  }
  core::Result<config::Credentials> login = LoadLogin();
  if (!login) return core::Fail(login.error());
  // Erased by the turn before its first output, or here on the way out,
  // before the command tree reports an error.
  ThinkingSpinner spinner(inv.io.err, inv.io.stderr_tty);

  std::string endpoint = EffectiveEndpoint(inv).endpoint;
  core::Result<std::string> thread = ChooseThread(inv, endpoint);
  if (!thread) return core::Fail(thread.error());
  client::Client client = client::NewClient(endpoint, login->APIToken);
  executor::Executor executor = executor::NewExecutor(kCommandLimit)
                                    .WithSecret(login->APIToken)
                                    .WithSandboxRequired(config::SandboxRequired());

  tool_context::LocalToolContext local;
  {
    auto [gather_ctx, release] = core::WithTimeout(core::Context::Background(), kContextBudget);
    local = tool_context::GatherLocalToolContext(gather_ctx);
  }

  client::ChatRequest request =
      chat::NewTurnRequest({message, &local, *thread, inv.options.entity});

  auto [turn_ctx, end_turn] = core::WithTimeout(core::Context::Background(), kTurnLimit);
  auto stream = client.StreamChat(turn_ctx, request);
  if (!stream) return core::Fail(core::Wrap("starting chat", stream.error()));

  AskOutput output{inv.io.out,
                   inv.io.err,
                   inv.io.stdout_tty,
                   inv.io.stderr_tty,
                   render::DetectColorProfile(inv.io.stdout_tty, core::ProcessEnvironment()),
                   &spinner,
                   inv.options.json};
  AskTurn turn(client, executor, output, turn_ctx);
  turn.RecordThreadWith(RecorderFor(inv, endpoint), std::move(message));
  core::Status status = turn.Run(**stream);
  // Ending the turn first stops the reader at once, even mid-body.
  end_turn();
  return status;
}

}  // namespace

// Error texts can carry the service's words; the command tree prints them
// through the output layer, which neutralises them on a terminal. With
// --json a failure is also the last line on stdout, so a program reading
// only stdout learns why; the exit status stays the same.
core::Status runChatAsk(const Invocation& inv) {
  core::Status status = AskOnce(inv);
  if (!status && inv.options.json) WriteNow(inv.io.out, JsonErrorLine(status.error().message()));
  return status;
}

}  // namespace dozurazi::cli
