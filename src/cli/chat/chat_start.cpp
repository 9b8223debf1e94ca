#include <chrono>
#include <cstdio>

#include "chat/screen/run.h"
#include "chat/screen/stream/resume.h"
#include "cli/auth/login.h"
#include "cli/chat/thread_choice.h"
#include "cli/endpoint_choice.h"
#include "cli/handlers.h"
#include "client/client.h"
#include "client/debug_trace.h"
#include "config/credentials.h"
#include "config/local_commands_setting.h"
#include "config/settings.h"
#include "core/build_info.h"
#include "core/environment.h"
#include "core/terminal.h"
#include "render/color_profile.h"
#include "tool_context/tool_context.h"

namespace dozurazi::cli {

// The interactive chat: login, endpoint and account first, so that their
// failures end the command before the terminal is taken over.
core::Status runChatStart(const Invocation& inv) {
  core::Result<config::LocalCommandMode> mode =
      config::GetEffectiveLocalCommandMode(inv.options.local_commands);
  if (!mode) return core::Fail(mode.error());
  core::Result<config::Credentials> creds = LoadLogin();
  if (!creds) return core::Fail(creds.error());

  std::string endpoint = EffectiveEndpoint(inv).endpoint;
  core::Result<std::string> account = config::GetEffectiveAccountUUID(inv.options.account_uuid);
  if (!account) return core::Fail(account.error());

  core::Result<std::string> thread = ChooseThread(inv, endpoint);
  if (!thread) return core::Fail(thread.error());
  const int output_fd = inv.io.out != nullptr ? fileno(inv.io.out) : 1;
  if (auto terminal = chat::RequireTerminal(inv.io.stdin_fd, output_fd); !terminal) {
    return terminal;
  }

  // Trace lines on the terminal the chat draws on would tear its screen.
  if (client::DebugTraceOn() && inv.io.stderr_tty) {
    client::SetDebugTrace(nullptr);
    std::fputs("Warning: --debug needs stderr sent to a file in the chat (2>debug.log)\n",
               inv.io.err);
  }
  client::Client client = client::NewClient(endpoint, creds->APIToken);

  // The token is checked once the chat is open, so a slow service never
  // holds up the screen; a rejected token or an unreachable service only
  // leaves the header without enabled tools. A value of the tool context not
  // yet remembered (a version, anything on an empty cache) is probed beside
  // the chat, not before its screen, and is there from the next start on.
  std::vector<std::string> enabled_tools;
  tool_context::ToolContextOptions gather;
  gather.unremembered_wait = std::chrono::nanoseconds::zero();
  gather.tools = config::GetEffectiveLocalContext();
  tool_context::LocalToolContext local =
      tool_context::GatherLocalToolContext(core::Context::Background(), gather);
  std::string label = creds->AccountName.empty() ? *account : creds->AccountName;

  chat::RunOptions options;
  options.program.input_fd = inv.io.stdin_fd;
  options.program.output_fd = output_fd;
  options.banner_out = inv.io.err;
  options.banner_is_terminal = inv.io.stderr_tty;
  options.profile = render::DetectColorProfile(core::IsTerminal(options.program.output_fd),
                                               core::ProcessEnvironment());
  options.version = {std::string(core::kVersion), std::string(core::kCommit)};
  // The exit banner offers "--thread" to resume a conversation, so honour it.
  options.thread_id = *thread;
  options.resumed = chat::FindResumedThread(*thread);
  options.check_login = true;
  options.entity_name = inv.options.entity;
  options.recorder = chat::ThreadRecorder::ForProcess(endpoint, *account);
  options.local_commands = *mode;
  options.command_recorder = chat::CommandRecorder::ForProcess();
  return chat::Run(std::move(client), std::move(label), std::move(endpoint),
                   std::move(enabled_tools), std::move(local), std::move(options));
}

}  // namespace dozurazi::cli
