// The local tool context as the chat gathers it before its screen opens:
// with this machine's PATH and a warm cache (versions remembered, kubectl's
// context stamped, gcloud's settings read from its files), against a search
// path with no tools at all. The tools work in a throwaway home, so the
// user's own configuration is neither read nor changed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tool_context/tool_context.h"

namespace {

using namespace dozurazi;

std::string ThrowawayHome() {
  static const std::string home = [] {
    char pattern[] = "/tmp/dozurazi-context-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    setenv("HOME", dir.c_str(), 1);
    setenv("CLOUDSDK_CONFIG", (dir + "/.config/gcloud").c_str(), 1);
    setenv("KUBECONFIG", (dir + "/.kube/config").c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    return dir;
  }();
  return home;
}

void Gather(benchmark::State& state, bool tools) {
  std::string home = ThrowawayHome();
  tool_context::ToolContextOptions options;
  options.cache_file = home + "/.cache/dozurazi/tool-context.json";
  options.budget = std::chrono::seconds(10);  // the first, cold run may take a while
  if (!tools) options.search_path = home + "/empty";
  tool_context::GatherLocalToolContext(core::Context::Background(), options);  // fills the cache
  size_t tools_found = 0;
  for (auto _ : state) {
    auto record = tool_context::GatherLocalToolContext(core::Context::Background(), options);
    tools_found = record.Kubectl.has_value() + record.AWS.has_value() + record.GCloud.has_value() +
                  record.Helm.has_value() + record.Terraform.has_value() + record.Git.has_value();
  }
  state.counters["tools"] = static_cast<double>(tools_found);
}

void BM_GatherWithThisMachinesTools(benchmark::State& state) {
  Gather(state, true);
}
void BM_GatherWithNoTools(benchmark::State& state) {
  Gather(state, false);
}
BENCHMARK(BM_GatherWithThisMachinesTools)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GatherWithNoTools)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(ThrowawayHome());
  benchmark::Shutdown();
  return 0;
}
