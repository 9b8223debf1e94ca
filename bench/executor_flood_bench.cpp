// Memory of the client while a command floods its output: the executor keeps
// the first 1 MiB of each stream and only counts the rest, so 500 MB of output
// should add little more than that to the peak resident size.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "executor/executor.h"

namespace {

using namespace std::chrono_literals;

// Peak resident size of this process in KiB (VmHWM).
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void Flood(benchmark::State& state) {
  // A command may not name /dev/zero, so a stand-in tool produces the flood.
  namespace fs = std::filesystem;
  fs::path bin = fs::temp_directory_path() / ("flood_bench_" + std::to_string(getpid()));
  fs::create_directories(bin);
  std::ofstream(bin / "kubectl") << "#!/bin/sh\nexec /usr/bin/head -c 500000000 /dev/zero\n";
  chmod((bin / "kubectl").c_str(), 0755);
  dozurazi::executor::ExecutorOptions options;
  options.search_path = bin.string() + ":/usr/bin:/bin";
  dozurazi::executor::Executor exec(120s, options);
  // Warm up allocator and loader so the figure is the flood's alone.
  (void)exec.ExecuteCommand(dozurazi::core::Context::Background(), "echo hi", "bash");
  long before = PeakResidentKiB();
  size_t kept = 0;
  for (auto _ : state) {
    auto r =
        exec.ExecuteCommand(dozurazi::core::Context::Background(), "kubectl get pods", "kubectl");
    if (!r.Error.empty()) {
      state.SkipWithError(r.Error.c_str());
      break;
    }
    kept = r.Stdout.size();
  }
  state.counters["extra_peak_MiB"] = static_cast<double>(PeakResidentKiB() - before) / 1024.0;
  state.counters["kept_bytes"] = static_cast<double>(kept);
  fs::remove_all(bin);
}

}  // namespace

BENCHMARK(Flood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
