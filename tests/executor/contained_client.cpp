// A stand-in client for the tests of what happens when the client dies: it
// runs its one argument on the bash route through the runner, exactly as
// the executor does after a verdict, and exits.
#include <chrono>

#include "executor/executor.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  dozurazi::executor::ExecutorOptions options;
  options.search_path = "/usr/bin:/bin";
  auto r = dozurazi::executor::RunContained(dozurazi::core::Context::Background(),
                                            {"/bin/bash", "-c", argv[1]}, "bash",
                                            std::chrono::seconds(60), options);
  return r.ExitCode == 0 ? 0 : 1;
}
