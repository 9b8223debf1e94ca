#include <chrono>

#include "cli/chat_ask_message.h"
#include "cli/chat_ask_turn.h"
#include "cli/handlers.h"
#include "cli/piped_input.h"
#include "cli/terminal_text.h"
#include "client/client.h"
#include "config/credentials.h"
#include "config/settings.h"
#include "executor/executor.h"
#include "executor/tool_context.h"
#include "render/color_profile.h"

extern char** environ;

namespace dozurazi::cli {
namespace {

using namespace std::chrono_literals;

constexpr auto kContextBudget = 800ms;
constexpr auto kTurnLimit = std::chrono::seconds(300);
constexpr auto kCommandLimit = std::chrono::seconds(60);

render::EnvMap ProcessEnvironment() {
  render::EnvMap env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    size_t eq = text.find('=');
    if (eq != std::string_view::npos) env.emplace(text.substr(0, eq), text.substr(eq + 1));
  }
  return env;
}

core::Result<config::Credentials> LoadLogin() {
  core::Result<config::Credentials> first = config::LoadCredentials();
  if (!first || first->APIToken.empty()) {
    return core::Fail("not logged in. Run 'vexlarai auth login' first");
  }
  core::Result<config::Credentials> second = config::LoadCredentials();
  if (!second) return core::Fail(core::Wrap("loading credentials", second.error()));
  return second;
}

std::optional<std::string> Unless(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

core::Status AskOnce(const Invocation& inv) {
  core::Result<std::string> piped = readPipedStdin(inv.io);
  if (!piped) return core::Fail(piped.error());
  std::string message = BuildAskMessage(inv.words, *piped);
  if (message.empty()) {
    return core::Fail("no message provided. Pass an argument or pipe input via stdin");
  }
  core::Result<config::Credentials> login = LoadLogin();
  if (!login) return core::Fail(login.error());

  client::Client client =
      client::NewClient(config::GetEffectiveEndpoint(inv.options.endpoint), login->APIToken);
  executor::Executor executor = executor::NewExecutor(kCommandLimit).WithSecret(login->APIToken);

  executor::LocalToolContext local;
  {
    auto [gather_ctx, release] = core::WithTimeout(core::Context::Background(), kContextBudget);
    local = executor::GatherLocalToolContext(gather_ctx);
  }

  client::ChatRequest request;
  request.Message = std::move(message);
  request.CLIMode = true;
  request.LocalToolContext = local.ToJSON();
  request.ThreadID = Unless(inv.options.thread);
  request.EntityName = Unless(inv.options.entity);

  auto [turn_ctx, end_turn] = core::WithTimeout(core::Context::Background(), kTurnLimit);
  auto stream = client.StreamChat(turn_ctx, request);
  if (!stream) return core::Fail(core::Wrap("starting chat", stream.error()));

  AskOutput output{inv.io.out, inv.io.err, inv.io.stdout_tty, inv.io.stderr_tty,
                   render::DetectColorProfile(inv.io.stdout_tty, ProcessEnvironment())};
  AskTurn turn(client, executor, output, turn_ctx);
  core::Status status = turn.Run(**stream);
  // Ending the turn first stops the reader at once, even mid-body.
  end_turn();
  return status;
}

}  // namespace

core::Status runChatAsk(const Invocation& inv) {
  core::Status status = AskOnce(inv);
  // Error texts can carry the service's words; the command tree prints them.
  if (!status && inv.io.stderr_tty) {
    return core::Fail(
        core::Error(NeutralizeControls(status.error().message()), status.error().kind()));
  }
  return status;
}

}  // namespace dozurazi::cli
