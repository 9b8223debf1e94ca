#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "chat/screen/model/model.h"
#include "chat/turn/command_record_file.h"
#include "chat/turn/thread_record.h"
#include "chat/turn/thread_recorder.h"
#include "client/client.h"
#include "config/local_commands_setting.h"
#include "core/error.h"
#include "core/terminal.h"
#include "render/color_profile.h"
#include "tool_context/tool_context.h"
#include "tui/runtime/program.h"

namespace dozurazi::chat {

// Where the chat runs; tests point the runtime at pipes and the banner at a file.
struct RunOptions {
  tui::ProgramOptions program{};
  std::FILE* banner_out = stderr;
  bool banner_is_terminal = core::IsStderrTerminal();
  // A conversation to continue ("chat start --thread", as the exit banner
  // suggests); empty for a new one.
  std::string thread_id{};
  // "chat start --entity": sent with every request of the chat; empty for none.
  std::string entity_name{};
  // Keeps each thread a turn names in the local history; records nothing by default.
  ThreadRecorder recorder{};
  // The profile of the terminal the chat draws on (program.output_fd).
  render::ColorProfile profile = render::ColorProfile::kNone;
  VersionInfo version{};
  // The stored token is checked once the chat is open ("Checking your
  // login…" meanwhile), so a slow service never holds up the screen; the
  // answer only fills in the enabled tools.
  bool check_login = false;
  // Whether the service's commands run, are asked about or are refused, and
  // where each is recorded (nowhere by default).
  config::LocalCommandMode local_commands = config::LocalCommandMode::kAuto;
  CommandRecorder command_recorder{};
  // The local history's record of the thread continued, shown at the start.
  std::optional<ThreadRecord> resumed{};
};

// The chat draws a full screen and reads keys one by one, so it needs a
// terminal on both ends; this fails at once, before anything is drawn or
// asked of the service, when standard input or output is not one. The input
// must be one whose modes the program can switch (on Windows a console, not
// the pipe of a Cygwin or MSYS terminal).
core::Status RequireTerminal(int input_fd, int output_fd);

// The whole interactive chat on the alternate screen, until the user leaves.
// A failure of the terminal runtime is returned as it is; otherwise the exit
// banner goes to standard error when that is a terminal. Local commands still
// running are ended, and waited for, before it returns.
core::Status Run(client::Client client, std::string account_name, std::string endpoint,
                 std::vector<std::string> enabled_cli_tools,
                 tool_context::LocalToolContext local_tool_ctx, RunOptions options = {});

}  // namespace dozurazi::chat
