#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

namespace dozurazi::e2e {

struct TerminalRun {
  RunResult result;      // stdout and stderr are pipes, stdin the null device
  std::string terminal;  // what the child wrote to its controlling terminal
};

// Runs `argv` in a session of its own. With `terminal`, a pty is its
// controlling terminal (and none of its standard streams): each of
// `answers` is typed there, with a line end, once `prompt` has appeared
// one more time. Without, it has no controlling terminal at all.
TerminalRun RunInSession(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         bool terminal, const std::vector<std::string>& answers,
                         const std::string& prompt,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

}  // namespace dozurazi::e2e
