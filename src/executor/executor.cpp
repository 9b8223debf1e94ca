#include "executor/executor.h"

#include "executor/bash_location.h"

#include <array>
#include <utility>
#include <vector>

#include "core/duration.h"
#include "core/environment.h"
#include "core/paths.h"
#include "core/process/process.h"
#include "executor/bash_location.h"
#include "executor/child_environment.h"
#include "executor/command_limits.h"
#include "executor/command_output.h"
#include "executor/foreign_shell.h"
#include "executor/private_temp_dir.h"
#include "executor/sandbox/command_sandbox.h"
#include "executor/sandbox/route.h"
#include "policy/policy.h"

namespace dozurazi::executor {
namespace {

struct ToolType {
  std::string_view type;
  std::string_view program;
};

constexpr std::array<ToolType, 9> kToolTypes = {{
    {"kubectl", "kubectl"},
    {"aws_cli", "aws"},
    {"aws", "aws"},
    {"bash", "bash"},
    {"git", "git"},
    {"gcloud", "gcloud"},
    {"helm", "helm"},
    {"terraform", "terraform"},
    {"local_file_read", "cat"},
}};

// The tool types of the direct route are the policy's direct programs.
bool IsDirect(std::string_view tool_type) {
  return policy::IsDirectTool(tool_type);
}

CommandResult Failure(CommandOutcome outcome, std::string error) {
  CommandResult r;
  r.ExitCode = outcome == CommandOutcome::kTimedOut ? 124 : 1;
  r.Error = std::move(error);
  r.Outcome = outcome;
  return r;
}

// git's read commands get the flags that keep repository-configured diff
// helpers from running, on both routes: an external diff and textconv for
// diff, log and show, textconv for blame (which applies it by default).
std::vector<std::string> WithoutGitHelpers(std::vector<std::string> words) {
  if (words.size() < 2 || words[0] != "git") return words;
  if (words[1] == "diff" || words[1] == "log" || words[1] == "show") {
    words.insert(words.begin() + 2, {"--no-ext-diff", "--no-textconv"});
  } else if (words[1] == "blame") {
    words.insert(words.begin() + 2, "--no-textconv");
  }
  return words;
}

// The direct route's arguments: the judged words, whose first must be the
// tool itself, so a text judged as one program never runs as another; git's
// read commands get the flags that keep repository-configured diff helpers
// from running.
std::expected<std::vector<std::string>, CommandResult> DirectArguments(
    std::vector<std::string> words, std::string_view tool_type) {
  if (words.empty() || words[0] != tool_type) {
    return std::unexpected(Failure(CommandOutcome::kRefused, "Command blocked: a " +
                                                                 std::string(tool_type) +
                                                                 " command must start with '" +
                                                                 std::string(tool_type) + "'."));
  }
  return WithoutGitHelpers(std::move(words));
}

// The bash route's arguments: bash runs its positional parameters as one
// command, so it never reads the text again (no second expansion, no
// re-globbing), and builtins such as echo and pwd still answer.
std::vector<std::string> BashArguments(std::vector<std::string> words) {
  std::vector<std::string> args = {"bash", "-c", "\"$@\"", "bash"};
  for (auto& w : words) args.push_back(std::move(w));
  return args;
}

}  // namespace

std::string CommandResult::Combined() const {
  if (!Error.empty()) return Error;
  if (!Stderr.empty()) return Stdout + "\n" + Stderr;
  return Stdout;
}

Executor::Executor(std::chrono::nanoseconds timeout, ExecutorOptions options)
    : timeout_(timeout), options_(std::move(options)) {}

Executor Executor::WithSecret(std::string secret) const {
  Executor copy = *this;
  if (!secret.empty()) copy.options_.secrets.push_back(std::move(secret));
  return copy;
}

Executor Executor::WithSandboxRequired(bool required) const {
  Executor copy = *this;
  copy.options_.sandbox_required = required;
  return copy;
}

Executor NewExecutor(std::chrono::nanoseconds timeout) {
  return Executor(timeout);
}

CommandResult Executor::ExecuteCommand(const core::Context& ctx, std::string_view command,
                                       std::string_view tool_type) const {
  // Judged once; what runs is exactly the judged words.
  auto judgement = policy::Judge(command);
  const bool direct = IsDirect(tool_type);
  if (!judgement.verdict.safe) {
    if (direct && judgement.parse_error) {
      return Failure(CommandOutcome::kRefused, "parsing command: " + *judgement.parse_error);
    }
    return Failure(CommandOutcome::kRefused, judgement.verdict.reason);
  }

  std::vector<std::string> argv;
  std::string program = "bash";
  if (direct) {
    auto args = DirectArguments(std::move(judgement.words), tool_type);
    if (!args) return args.error();
    argv = std::move(*args);
    program = std::string(tool_type);
  } else {
    argv = BashArguments(WithoutGitHelpers(std::move(judgement.words)));
  }

  // This process's PATH is read by LookPath itself, as the system gives it
  // (on Windows in UTF-16, which the C library's getenv would not keep).
  auto resolved = program == "bash"      ? FindBash(options_.search_path)
                  : options_.search_path ? core::LookPath(program, *options_.search_path)
                                         : core::LookPath(program);
  if (!resolved)
    return Failure(CommandOutcome::kCouldNotRun,
                   "Tool not found: " + program + ". Please install it first.");
  if (auto foreign = ForeignShell(*resolved); foreign && program == "bash") {
    return Failure(CommandOutcome::kCouldNotRun, "Execution error: " + *foreign);
  }
  argv[0] = *resolved;

  return RunContained(ctx, std::move(argv), program, timeout_, options_);
}

namespace {

#ifndef _WIN32
// The wall of one command on this kernel.
core::Result<core::Confinement> ConfinementFor(Route route, const PrivateTempDir& temp,
                                               const ExecutorOptions& options) {
  SandboxPlace place;
  place.home = core::HomeDir().value_or("/nonexistent");
  place.env = core::ProcessEnvironment();
  place.temp_dir = temp.path();
  place.also_writable = options.also_writable;
  return CommandConfinement(route, place);
}
#endif

}  // namespace

CommandResult RunContained(const core::Context& ctx, std::vector<std::string> argv,
                           std::string_view route_program, std::chrono::nanoseconds timeout,
                           const ExecutorOptions& options) {
  const Route route = RouteOf(route_program);
#ifndef _WIN32
  const core::ConfinementSupport& support = core::KernelConfinementSupport();
  if (options.sandbox_required) {
    if (auto refusal = MissingWallRefusal(support)) {
      return Failure(CommandOutcome::kRefused, *refusal);
    }
  }
#endif
  auto temp = PrivateTempDir::Create();
  if (!temp)
    return Failure(CommandOutcome::kCouldNotRun, "Execution error: " + temp.error().message());
  auto [run_ctx, cancel] = core::WithTimeout(ctx, timeout);
  core::ProcessOptions process;
  process.argv = std::move(argv);
  process.env =
      temp->Environment(CommandEnvironment(core::CurrentEnvironment(), options.search_path, route));
  process.keep_bytes = options.output_limit + kScrubMargin;
  process.kill_after_bytes = options.flood_limit;
  process.folder_to_remove_on_client_death = temp->path();
#ifndef _WIN32
  auto confinement = ConfinementFor(route, *temp, options);
  if (!confinement) {
    return Failure(CommandOutcome::kCouldNotRun,
                   "Execution error: " + confinement.error().message());
  }
  process.confinement = std::move(*confinement);
#else
  // A restricted token at low integrity: it writes only to the private
  // temporary folder, which is labelled for it.
  process.confinement = core::Confinement{};
#endif
  SetCommandLimits(process);
  auto run = core::RunProcess(run_ctx, process);

  auto timed_out = [&] { return run_ctx.Err().IsDeadlineExceeded(); };
  if (!run) {
    if (timed_out())
      return Failure(CommandOutcome::kTimedOut,
                     "Command timed out after " + core::FormatDuration(timeout));
    return Failure(CommandOutcome::kCouldNotRun, "Execution error: " + run.error().message());
  }
  if (run->end == core::ProcessEnd::kDeadline) {
    return Failure(CommandOutcome::kTimedOut,
                   "Command timed out after " + core::FormatDuration(timeout));
  }
  if (run->end == core::ProcessEnd::kCanceled) {
    return Failure(CommandOutcome::kCouldNotRun, "Execution error: " + run_ctx.Err().message());
  }
  CommandResult result;
  result.Stdout = VisibleOutput(run->out, options.output_limit, options.secrets);
  result.Stderr = VisibleOutput(run->err, options.output_limit, options.secrets);
  result.ExitCode = run->end == core::ProcessEnd::kExited ? run->exit_code : -1;
  // Killed for its flood: no exit status, and the reason in place of one.
  if (run->end == core::ProcessEnd::kFlood) result.Error = FloodError(options.flood_limit);
  return result;
}

std::vector<std::string_view> ToolTypes() {
  std::vector<std::string_view> types;
  types.reserve(kToolTypes.size());
  for (const auto& t : kToolTypes) types.push_back(t.type);
  return types;
}

bool IsDirectToolType(std::string_view tool_type) {
  return IsDirect(tool_type);
}

std::optional<std::string_view> ProgramForToolType(std::string_view tool_type) {
  for (const auto& t : kToolTypes) {
    if (t.type == tool_type) return t.program;
  }
  return std::nullopt;
}

bool IsToolAvailable(std::string_view tool_type, std::optional<std::string_view> search_path) {
  auto program = ProgramForToolType(tool_type);
  if (!program) return false;
  if (*program == "bash") return FindBash(search_path).has_value();
  return FindRouteProgram(*program, search_path).has_value();
}

}  // namespace dozurazi::executor
