#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace dozurazi::e2e {

struct RunResult {
  int status = -1;  // exit status; -1 when killed or still running at the limit
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
};

struct RunOptions {
  std::vector<std::string> env;  // the whole environment of the child
  std::string stdin_text;        // written through a pipe that is then closed
  bool stdin_on_pty = false;     // stdin is a terminal instead of a pipe
  bool stdout_on_pty = false;    // stdout is a terminal instead of a pipe
  bool stderr_on_pty = false;    // stderr is a terminal instead of a pipe
  // Close our end of stdout once this many line feeds arrived, as `head -N` does.
  int close_stdout_after_lines = 0;
  std::chrono::milliseconds limit{10000};  // the child is killed past this
};

// Runs `argv` to its end, feeding stdin and draining both outputs at once.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options);

}  // namespace dozurazi::e2e
