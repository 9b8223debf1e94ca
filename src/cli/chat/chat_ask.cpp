#include <chrono>
#include <future>

#include "chat/turn/command_record_file.h"
#include "chat/turn/request.h"
#include "cli/ask/ask_json.h"
#include "cli/ask/chat_ask_message.h"
#include "cli/ask/chat_ask_turn.h"
#include "cli/ask/command_question.h"
#include "cli/ask/context_refresh.h"
#include "cli/ask/piped_input.h"
#include "cli/ask/terminal_text.h"
#include "cli/ask/thinking_spinner.h"
#include "cli/auth/login.h"
#include "cli/chat/thread_choice.h"
#include "cli/endpoint_choice.h"
#include "cli/handlers.h"
#include "client/client.h"
#include "client/http_transfer.h"
#include "config/local_commands_setting.h"
#include "config/sandbox_setting.h"
#include "config/settings.h"
#include "core/cursor_control.h"
#include "core/environment.h"
#include "executor/executor.h"
#include "render/color_profile.h"
#include "tool_context/background_probes.h"
#include "tool_context/tool_context.h"
#include "tui/runtime/terminal.h"

namespace dozurazi::cli {
namespace {

using namespace std::chrono_literals;

constexpr auto kContextBudget = 800ms;
constexpr auto kTurnLimit = std::chrono::seconds(300);
constexpr auto kCommandLimit = std::chrono::seconds(60);

// Columns of the terminal `out` is, 0 when it is none or does not say.
int TerminalColumns(std::FILE* out) {
  int columns = 0, rows = 0;
  return tui::QueryWindowSize(fileno(out), columns, rows) ? columns : 0;
}

// The local tool context, gathered beside the rest of the ask's start.
std::future<tool_context::LocalToolContext> StartGathering(const core::Context& ctx) {
  return std::async(std::launch::async, [ctx] {
    // A value not yet remembered (a version, anything on an empty cache) is
    // probed beside the turn, not before the request: the answer does not
    // wait for a new or slow tool.
    tool_context::ToolContextOptions options;
    options.unremembered_wait = std::chrono::nanoseconds::zero();
    options.tools = config::GetEffectiveLocalContext();
    return tool_context::GatherLocalToolContext(ctx, options);
  });
}

core::Status AskOnce(const Invocation& inv) {
  // What takes a few milliseconds and does not depend on the login runs at
  // once, beside reading the input, the login and the settings: loading the
  // HTTP library, and looking at the tools. Ending the gathering's context
  // (on every way out) lets an early failure return without waiting.
  std::future<void> transport =
      std::async(std::launch::async, [] { (void)client::TransportAvailable(); });
  std::future<tool_context::LocalToolContext> gathering;
  auto [gather_ctx, end_gathering] = core::WithTimeout(core::Context::Background(), kContextBudget);
  gathering = StartGathering(gather_ctx);

  core::Result<std::string> piped = readPipedStdin(inv.io);
  if (!piped) return core::Fail(piped.error());
  std::string message = BuildAskMessage(inv.words, *piped);
  if (message.empty()) {
    return core::Fail("no message provided. Pass an argument or pipe input via stdin");
  }
  // Before the login, so a mistyped mode never reaches a turn.
  core::Result<config::LocalCommandMode> mode =
      config::GetEffectiveLocalCommandMode(inv.options.local_commands);
  if (!mode) return core::Fail(mode.error());
  core::Result<config::Credentials> login = LoadLogin();
  if (!login) return core::Fail(login.error());
  // Erased by the turn before its first output, or here on the way out,
  // before the command tree reports an error.
  // A dumb terminal would show every frame and erase as text.
  ThinkingSpinner spinner(inv.io.err, inv.io.stderr_tty && core::TerminalHasCursorControl());

  std::string endpoint = EffectiveEndpoint(inv).endpoint;
  core::Result<std::string> thread = ChooseThread(inv, endpoint);
  if (!thread) return core::Fail(thread.error());
  client::Client client = client::NewClient(endpoint, login->APIToken);
  executor::Executor executor = executor::NewExecutor(kCommandLimit)
                                    .WithSecret(login->APIToken)
                                    .WithSandboxRequired(config::SandboxRequired());

  tool_context::LocalToolContext local = gathering.get();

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
                   inv.options.json,
                   inv.options.raw,
                   AskRenderWidth(inv.io.stdout_tty, TerminalColumns(inv.io.out))};
  AskTurn turn(client, executor, output, turn_ctx);
  turn.RecordThreadWith(RecorderFor(inv, endpoint), std::move(message));
  std::unique_ptr<CommandQuestion> question = NewTerminalQuestion(inv.io.err, inv.io.stderr_tty);
  turn.DecideCommandsWith(*mode, question.get(), chat::CommandRecorder::ForProcess());
  core::Status status = turn.Run(**stream);
  // Ending the turn first stops the reader at once, even mid-body.
  end_turn();
  // The answer is complete: probes still running are killed rather than
  // keeping the output open, and tried again by a detached refresh.
  if (tool_context::BackgroundProbes::Instance().Finish() > 0) StartContextRefresh();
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
