#pragma once

#include <string>
#include <vector>

namespace dozurazi::cli::testing {

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::vector<std::string> env;  // the whole environment of the child
  std::string stdin_text;        // fed through a pipe that is then closed
  bool stdout_on_pty = false;    // stdout is a pseudo-terminal
  std::string cwd;               // the child's working directory; empty: ours
};

// Runs `argv` to its end and returns its exit status and what it wrote.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace dozurazi::cli::testing
