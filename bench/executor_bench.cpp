// Per-command cost of ExecuteCommand (policy, lookup, spawn, capture, wait)
// next to a bare posix_spawn of `bash -c true`, with a small client and with
// 256 MiB resident: posix_spawn does not copy the page tables, so the second
// pair should cost the same as the first.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

#include "executor/executor.h"
#include "policy/policy.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

void BareSpawn(benchmark::State& state) {
  char bash[] = "/bin/bash";
  char dash_c[] = "-c";
  char t[] = "true";
  char* argv[] = {bash, dash_c, t, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, bash, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

void Execute(benchmark::State& state) {
  dozurazi::executor::Executor exec(60s);
  for (auto _ : state) {
    auto r = exec.ExecuteCommand(dozurazi::core::Context::Background(), "echo hi", "bash");
    if (!r.Success()) {
      state.SkipWithError(r.Combined().c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}

void Policy(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        dozurazi::policy::IsCommandSafe("kubectl get pods -n kube-system -o wide"));
  }
}

// 256 MiB touched, so it is resident for the whole benchmark.
std::vector<char>& Ballast() {
  static std::vector<char> ballast = [] {
    std::vector<char> v(256u << 20);
    std::memset(v.data(), 1, v.size());
    return v;
  }();
  return ballast;
}

void BareSpawnWith256MiB(benchmark::State& state) {
  benchmark::DoNotOptimize(Ballast().data());
  BareSpawn(state);
}

void ExecuteWith256MiB(benchmark::State& state) {
  benchmark::DoNotOptimize(Ballast().data());
  Execute(state);
}

}  // namespace

BENCHMARK(Policy);
BENCHMARK(BareSpawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(Execute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSpawnWith256MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExecuteWith256MiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
