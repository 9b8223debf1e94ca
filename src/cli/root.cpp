#include "cli/root.h"

#include <cstdio>
#include <cstring>

#include "cli/ask/context_refresh.h"
#include "cli/ask/terminal_text.h"
#include "cli/cmdline/help.h"
#include "cli/cmdline/output.h"
#include "cli/cmdline/parser.h"
#include "cli/init_config.h"
#include "cli/start_up.h"
#include "cli/tree.h"
#include "client/debug_trace.h"
#include "config/settings.h"
#include "core/environment.h"
#include "core/terminal.h"

namespace dozurazi::cli {
namespace {

// The message, the failing command's usage and an empty line, then the
// message once more on its own.
int ReportError(const Command& command, const std::string& message, const Io& io) {
  Write(io.err, "Error: " + message + "\n" + RenderUsage(command) + "\n" + message + "\n");
  return 1;
}

// --debug, or VEXLAR_DEBUG=1 for a run whose command line cannot be changed.
bool DebugAsked(const Options& options) {
  return options.debug || core::LookupEnv("VEXLAR_DEBUG").value_or("") == "1";
}

int RunCommand(const Command& root, const std::vector<std::string>& args, const Io& io) {
  ParsedCommandLine parsed = ParseCommandLine(root, args);
  const Command& command = *parsed.command;
  if (parsed.error) return ReportError(command, parsed.error->message(), io);
  client::SetDebugTrace(DebugAsked(parsed.options) ? io.err : nullptr);
  if (parsed.help || !command.Runnable()) {
    Write(io.out, RenderHelp(command));
    return 0;
  }
  if (!command.SkipsStartUpHook()) {
    if (core::Status hook = initConfig(parsed.options); !hook) {
      Write(io.err, hook.error().message() + "\n");
      return 1;
    }
    // The lookups go on without a global file they cannot use; the user
    // hears of it on every command, not only from `doctor`.
    if (std::optional<std::string> problem = config::GlobalSettingsProblem()) {
      Write(io.err, "Warning: settings file ignored: " + NeutralizeControls(*problem) + "\n");
    }
  }
  Invocation inv{&command, std::move(parsed.options), std::move(parsed.words), io};
  core::Status status = command.GetHandler()(inv);
  if (!status) return ReportError(command, status.error().message(), io);
  return 0;
}

// Output that never arrived is a failure like any other: a full disk or an
// I/O error ends with status 1. A reader that went away (a closed pipe, as
// with `| head -1`) is a normal end and changes nothing.
int FinishOutput(const Io& io, int status) {
  Flush(io.out);
  if (int error = WriteFailure(io.out); error != 0 && !IsReaderGone(io.out, error)) {
    Write(io.err, "Error: writing standard output: " + std::string(std::strerror(error)) + "\n");
    status = 1;
  }
  Flush(io.err);
  if (int error = WriteFailure(io.err); error != 0 && !IsReaderGone(io.err, error)) status = 1;
  return status;
}

}  // namespace

int Run(const Command& root, const std::vector<std::string>& args, const Io& io) {
  ForgetWriteFailure(io.out);
  ForgetWriteFailure(io.err);
  return FinishOutput(io, RunCommand(root, args, io));
}

int Execute(int argc, char** argv) {
  if (std::optional<int> status = PrepareProcess()) return *status;
  if (RunContextRefreshIfAsked()) return 0;
  std::unique_ptr<Command> root = NewRootCommand();
  std::vector<std::string> args = CommandLineArguments(argc, argv);
  Io io{0, stdout, stderr};
  io.stdin_tty = core::IsStdinTerminal();
  io.stdout_tty = core::IsStdoutTerminal();
  io.stderr_tty = core::IsStderrTerminal();
  io.stdin_console = core::IsStdinConsole();
  return Run(*root, args, io);
}

}  // namespace dozurazi::cli
