// What the kernel's wall adds to one command: the same `/bin/true` run by
// the runner without the wall, and with the bash route's wall made for it
// each time (the plan in the client: listing the folders around the stores;
// the ruleset in the supervisor: one O_PATH open and rule per grant; the
// child's privilege drop, Landlock and seccomp). The plan alone is timed too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/paths.h"
#include "core/process/confinement_plan.h"
#include "core/process/process.h"
#include "executor/command_limits.h"
#include "executor/sandbox/command_sandbox.h"

namespace {

using namespace dozurazi;

executor::SandboxPlace Place() {
  executor::SandboxPlace place;
  place.home = core::HomeDir().value_or("/root");
  place.env = core::ProcessEnvironment();
  place.temp_dir = "/tmp";
  return place;
}

core::ProcessOptions TrueProgram() {
  core::ProcessOptions options;
  options.argv = {"/bin/true"};
  options.env = std::vector<std::string>{"PATH=/usr/bin:/bin"};
  executor::SetCommandLimits(options);
  return options;
}

// CPU time of the reaped supervisors and commands, in microseconds: on a
// loaded machine it shows the wall's cost where the elapsed time is noise.
double ChildrenCpuMicros() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec); };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

void Run(benchmark::State& state, bool walled) {
  auto place = Place();
  double children_before = ChildrenCpuMicros();
  for (auto _ : state) {
    auto options = TrueProgram();
    if (walled) options.confinement = *executor::CommandConfinement(executor::Route::kBash, place);
    auto r = core::RunProcess(core::Context::Background(), options);
    if (!r || r->exit_code != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  state.counters["children_cpu_us"] =
      benchmark::Counter(ChildrenCpuMicros() - children_before, benchmark::Counter::kAvgIterations);
}

void WithoutTheWall(benchmark::State& state) {
  Run(state, false);
}
void WithTheWall(benchmark::State& state) {
  Run(state, true);
}

void PlanOnly(benchmark::State& state) {
  auto place = Place();
  for (auto _ : state) {
    auto c = executor::CommandConfinement(executor::Route::kBash, place);
    benchmark::DoNotOptimize(c);
  }
}

// The supervisor's half: the run's write layer.
void RulesetOnly(benchmark::State& state) {
  auto c = *executor::CommandConfinement(executor::Route::kBash, Place());
  for (auto _ : state) {
    auto plan = core::process_detail::PrepareConfinement(c);
    benchmark::DoNotOptimize(plan);
  }
}

BENCHMARK(RulesetOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(WithoutTheWall)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(WithTheWall)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(PlanOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
