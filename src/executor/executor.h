#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"

namespace dozurazi::executor {

// How a command ended, so no caller reads it from the error's wording.
enum class CommandOutcome {
  kRan,          // the program ran to its end (any exit status, or killed for a flood)
  kRefused,      // the policy, or the direct route's first-word check, refused it
  kTimedOut,     // killed at the time limit (exit code 124)
  kCouldNotRun,  // judged safe, but not started or ended from outside: no program,
                 // no temporary folder, a start or run error, the caller's cancel
};

// The outcome of one command; every failure is one of these too.
struct CommandResult {
  std::string Stdout;
  std::string Stderr;
  // 124 timed out, 1 could not run, -1 ended without an exit status; a
  // Windows exit code is read unsigned (0xC0000005 is 3221225477).
  int64_t ExitCode = 0;
  std::string Error;  // empty when the program ran to an exit status
  CommandOutcome Outcome = CommandOutcome::kRan;

  bool Success() const { return ExitCode == 0 && Error.empty(); }
  // The single text sent back as the tool's output.
  std::string Combined() const;
};

struct ExecutorOptions {
  // The PATH value to search and to give the child; nullopt = this process's PATH.
  std::optional<std::string> search_path;
  // Bytes of each stream kept for the result; past it "\n... (truncated)" is added.
  size_t output_limit = 1'048'576;
  // A child whose two streams pass this many bytes together is killed: a flood
  // such as `cat /dev/zero` then ends at once instead of at the time limit.
  size_t flood_limit = 256u << 20;
  // Values never to be shown or sent back, such as the user's own API token:
  // each occurrence in the output becomes "[redacted]", as do well-known
  // secret shapes (see ScrubSecrets).
  std::vector<std::string> secrets;
  // `sandbox: required`: refuse every command while the kernel lacks a part
  // of the wall (see sandbox/command_sandbox.h); otherwise a command runs
  // inside whatever of the wall the kernel gives.
  bool sandbox_required = false;
  // Folders a command may also write beneath, besides its own temporary
  // folder and its program's caches; for tests' fixtures, empty in use.
  std::vector<std::string> also_writable;
};

// Runs the commands the service asks for, under the safety policy, each with
// a time limit. Holds no state but its settings, so one Executor may run any
// number of commands at once from any thread.
class Executor {
 public:
  explicit Executor(std::chrono::nanoseconds timeout, ExecutorOptions options = {});

  std::chrono::nanoseconds Timeout() const { return timeout_; }

  // A copy that also scrubs `secret` (the user's API token) from every
  // output; the front ends pass the stored token, and a new one at login.
  Executor WithSecret(std::string secret) const;

  // A copy under the global `sandbox` setting (ExecutorOptions::sandbox_required).
  Executor WithSandboxRequired(bool required) const;

  // Judges `command` once and runs exactly the judged words, by `tool_type`:
  // the direct route for aws, gcloud, git, helm, kubectl and terraform, and
  // `bash -c '"$@"' bash WORD...` for everything else, so bash never reads the
  // text again. Runs until the program ends, `Timeout` passes or `ctx` ends.
  // The command runs contained (RunContained): only descriptors 0-2, the
  // limits of SetCommandLimits, the environment of CommandEnvironment, a
  // private TMPDIR removed afterwards, the kernel's wall of
  // CommandConfinement, and no process of it left when the call returns;
  // its output is scrubbed of secrets before it is cut.
  CommandResult ExecuteCommand(const core::Context& ctx, std::string_view command,
                               std::string_view tool_type) const;

 private:
  std::chrono::nanoseconds timeout_;
  ExecutorOptions options_;
};

Executor NewExecutor(std::chrono::nanoseconds timeout);

// The run step below the policy, the one ExecuteCommand takes after its
// verdict: `argv` (argv[0] the program's full path) runs contained under
// `route`'s wall, environment and caches, for at most `timeout`. Under
// `sandbox_required` a kernel without every part of the wall refuses it.
CommandResult RunContained(const core::Context& ctx, std::vector<std::string> argv,
                           std::string_view route_program, std::chrono::nanoseconds timeout,
                           const ExecutorOptions& options);

// Every tool type the service may name, in the table's fixed order.
std::vector<std::string_view> ToolTypes();

// The tool type runs its program directly, without bash (aws, gcloud, git,
// helm, kubectl, terraform); every other type goes through bash.
bool IsDirectToolType(std::string_view tool_type);

// The program that serves a tool type ("aws_cli" -> "aws"), or nothing.
std::optional<std::string_view> ProgramForToolType(std::string_view tool_type);

// The tool type is known and its program is on the search path (this
// process's PATH when `search_path` is not given).
bool IsToolAvailable(std::string_view tool_type,
                     std::optional<std::string_view> search_path = std::nullopt);

}  // namespace dozurazi::executor
