#include "chat/screen/run.h"

#include "chat/screen/program_model.h"
#include "chat/screen/slash/slash.h"
#include "chat/screen/stream/resume.h"
#include "chat/screen/update.h"
#include "chat/screen/view/screen_text.h"
#include "core/cursor_control.h"
#include "render/logo.h"

namespace dozurazi::chat {

core::Status RequireTerminal(int input_fd, int output_fd) {
  if (core::IsConsole(input_fd) && core::IsTerminal(output_fd)) {
    if (core::TerminalHasCursorControl()) return {};
    return core::Fail(
        "chat start needs a terminal with cursor control, and TERM is \"dumb\" "
        "(for scripts and pipes, use 'dozurazi chat ask')");
  }
  return core::Fail(
      "chat start needs a terminal: standard input and standard output must both be one "
      "(for scripts and pipes, use 'dozurazi chat ask')");
}

core::Status Run(client::Client client, std::string account_name, std::string endpoint,
                 std::vector<std::string> enabled_cli_tools,
                 tool_context::LocalToolContext local_tool_ctx, RunOptions options) {
  ChatProgram chat(NewModel(std::move(client), std::move(account_name), std::move(endpoint),
                            std::move(enabled_cli_tools), std::move(local_tool_ctx)));
  Model& model = chat.model();
  model.thread.threadID = options.thread_id;
  model.session.entityName = options.entity_name;
  if (options.program.output == nullptr && core::IsTerminal(options.program.output_fd)) {
    model.view.terminalFd = options.program.output_fd;
  }
  model.session.threadRecorder = std::move(options.recorder);
  model.session.consent.mode = options.local_commands;
  model.session.consent.log = std::make_shared<CommandLog>(std::move(options.command_recorder));
  model.view.profile = options.profile;
  model.view.textarea.profile = options.profile;
  model.view.spinner.profile = options.profile;
  model.session.version = std::move(options.version);
  model.session.checkingLogin = options.check_login;
  if (options.resumed) {
    model.thread.threadTitle = options.resumed->title;
    appendSystemMessage(model, ResumeNotice(*options.resumed));
  }
  options.program.alt_screen = true;
  options.program.mouse_wheel = true;
  tui::Program program(chat, options.program);
  core::Status status = program.Run();

  const Model& m = chat.model();
  // A turn still running ends with the chat, so its reader stops now and
  // not at process exit; so do local commands, whose processes would
  // otherwise outlive us.
  if (m.turn.cancelFunc) (*m.turn.cancelFunc)();
  m.session.localCommands->CancelAndWait();
  if (!status) return status;

  if (options.banner_is_terminal && options.banner_out != nullptr) {
    // The thread's identity and title come from the service.
    std::string banner =
        render::RenderExitBanner(ScreenText(m.thread.threadID), ScreenText(m.thread.threadTitle));
    if (!banner.empty()) {
      std::fwrite(banner.data(), 1, banner.size(), options.banner_out);
      std::fflush(options.banner_out);
    }
  }
  return {};
}

}  // namespace dozurazi::chat
