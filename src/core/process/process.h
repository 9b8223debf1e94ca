#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "core/process/confinement.h"

namespace dozurazi::core {

// What a child wrote to one stream: the first bytes up to the capture limit,
// and how many bytes it wrote in all. A flood costs no memory beyond the limit.
struct CapturedOutput {
  std::string data;
  size_t total = 0;
  bool Truncated() const { return total > data.size(); }
};

// How a run ended.
enum class ProcessEnd {
  kExited,    // the program ended with an exit status
  kSignaled,  // the program ended by a signal we did not send (POSIX only)
  kDeadline,  // the context's deadline passed; the process group was killed
  kCanceled,  // the context was cancelled; the process group was killed
  kFlood,     // the output passed ProcessOptions::kill_after_bytes; the group was killed
};

// One resource limit for the child (a RLIMIT_* resource), set before it
// starts. POSIX only: Windows has no such limits (see ProcessOptions).
struct ResourceLimit {
  int resource = 0;
  uint64_t soft = 0;
  uint64_t hard = 0;
};

struct ProcessOptions {
  // argv[0] is the program's path; it is not searched for (see LookPath).
  std::vector<std::string> argv;
  // "NAME=value" entries for the child; nullopt gives it this process's environment.
  std::optional<std::vector<std::string>> env;
  // Bytes kept per stream; the rest is counted and dropped.
  size_t keep_bytes = static_cast<size_t>(-1);
  // Standard error goes into the same buffer as standard output, in write order.
  bool merge_output = false;
  // When the two streams together pass this many bytes the group is killed; 0 = never.
  size_t kill_after_bytes = 0;
  // Limits the program starts with (its descendants inherit them). The
  // Windows runner refuses a run that asks for any.
  std::vector<ResourceLimit> limits;
  // Windows: the memory each process of the run may commit, and the user CPU
  // time each may use, enforced by the run's job object; 0 = no limit. The
  // POSIX runner does not read them: its limits are `limits`.
  uint64_t memory_limit_bytes = 0;
  uint64_t cpu_limit_seconds = 0;
  // Linux: the kernel's wall the program starts inside (confinement.h);
  // nullopt runs it unconfined. Windows: any value starts it with a
  // restricted token at low integrity (low_integrity_token_windows.h).
  std::optional<Confinement> confinement;
  // A folder of the run's own (its private temporary folder) that the
  // supervisor removes, with everything in it, when the client dies while
  // the program runs; otherwise the caller removes it. POSIX only.
  std::string folder_to_remove_on_client_death;
};

struct ProcessResult {
  CapturedOutput out;
  CapturedOutput err;  // empty when merge_output is set
  ProcessEnd end = ProcessEnd::kExited;
  // Meaningful for kExited. Wide enough for a Windows exit code, which is
  // read unsigned: an access violation is 3221225477 (0xC0000005).
  int64_t exit_code = -1;
  int signal = 0;  // meaningful for kSignaled
};

// Runs one program with an argument vector (no shell) in a session and process
// group of its own, with no controlling terminal, standard input from the
// null device and no descriptor of ours but the two output pipes, and
// captures both output streams concurrently. The run has a supervisor
// process of its own that is the child subreaper of everything the program
// starts: when the program ends, or `ctx` ends, or the output floods, every
// process it left behind is killed and reaped, also one that called setsid
// or left its group, so none outlives the call or holds the pipes open.
// Fails only when the program could not be started (or `ctx` had already
// ended, with its error).
//
// On Windows the same holds in Windows terms: the program starts suspended,
// is put in a job object of the run's own (no breakaway, killed with the
// job when its last handle closes, so the client's death ends the run too)
// and only then runs; it inherits nothing but the null device as standard
// input and the output pipes, and has a console of its own without a
// window. Every end of the run terminates the whole job and waits until it
// holds no process. A .bat or .cmd program runs through cmd.exe only with
// arguments cmd.exe cannot misread (see core/windows_command_line.h).
Result<ProcessResult> RunProcess(const Context& ctx, const ProcessOptions& options);

// The full path of `program` on the search path `path_value` (a PATH value),
// or nothing. Relative and empty entries are skipped, so a program planted in
// the working directory is never picked up. A name with a slash is checked as
// it stands. On Windows the entries are separated by ';', a name with a
// slash, backslash or drive is not searched for, and a name without one of
// the PATHEXT extensions is tried with each in turn (".COM;.EXE;.BAT;.CMD"
// when PATHEXT is unset; only these kinds can be started).
std::optional<std::string> LookPath(std::string_view program, std::string_view path_value);

// LookPath with this process's PATH.
std::optional<std::string> LookPath(std::string_view program);

}  // namespace dozurazi::core
