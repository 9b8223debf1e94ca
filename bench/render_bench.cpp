// Markdown rendering throughput on realistic assistant replies with tables.
#include <benchmark/benchmark.h>

#include <string>

#include "render/markdown.h"
#include "render/wrap.h"

namespace {

using dozurazi::render::ColorProfile;
using dozurazi::render::RenderMarkdownSimple;

// One block of a typical incident reply: a section, prose with inline markup,
// status words, lists and a table.
std::string replyBlock(int n) {
  std::string s;
  s += "## Cluster health report " + std::to_string(n) + "\n";
  s += "The **payments** service in namespace `prod-eu` is DEGRADED since 09:14 UTC. "
       "Error rates rose from 0.2% to 4.8% after deploy *v2.31.0*; latency p99 is now "
       "1.9s against a 400ms objective. Other services remain HEALTHY.\n\n";
  s += "### Findings\n";
  s += "1. Pod `payments-7d9f` restarted 14 times with OOMKilled; memory limit is 512Mi.\n";
  s += "2. The database connection pool is exhausted (RED): 100/100 connections in use.\n";
  s += "3. Upstream `ledger-api` reports WARNING level timeouts on /v1/commit.\n\n";
  s += "| Service | Status | Error rate | p99 latency | Pods |\n";
  s += "|---------|:------:|-----------:|------------:|------|\n";
  s += "| payments | DEGRADED | 4.8% | 1.9s | 6/8 |\n";
  s += "| ledger-api | WARNING | 1.1% | 650ms | 4/4 |\n";
  s += "| checkout | OK | 0.1% | 210ms | 12/12 |\n";
  s += "| auth | HEALTHY | 0.0% | 45ms | 3/3 |\n\n";
  s += "- Roll back to *v2.30.4* with `kubectl rollout undo deploy/payments -n prod-eu`\n";
  s += "- Raise the memory limit to 1Gi and watch the **OOMKilled** count for 30 minutes\n";
  s += "- Check the pool settings: `max_connections` should be at least 200 for this load, "
       "since each pod opens 25 connections at start-up and keeps them open.\n\n";
  return s;
}

std::string replyOfSize(size_t bytes) {
  std::string s = "Here is what I found after checking metrics, logs and traces.\n\n";
  for (int n = 1; s.size() < bytes; ++n) s += replyBlock(n);
  s.resize(bytes);
  return s;
}

// One render in a process that has rendered nothing yet (cold heap and
// caches): the time a user waits for the first reply of a session. Registered
// first, so the 20 KB one sees the cold process; run one alone
// (--benchmark_filter) for a cold figure of each size.
void FirstRender(benchmark::State& state, size_t bytes) {
  const std::string reply = replyOfSize(bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderMarkdownSimple(reply, 100, ColorProfile::kTrueColor));
  }
}
void BM_FirstRender20KB(benchmark::State& state) {
  FirstRender(state, 20 * 1024);
}
BENCHMARK(BM_FirstRender20KB)->Iterations(1)->Unit(benchmark::kMicrosecond);
void BM_FirstRender200KB(benchmark::State& state) {
  FirstRender(state, 200 * 1024);
}
BENCHMARK(BM_FirstRender200KB)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_Render20KB(benchmark::State& state) {
  const std::string reply = replyOfSize(20 * 1024);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderMarkdownSimple(reply, 100, ColorProfile::kTrueColor));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_Render20KB)->Unit(benchmark::kMicrosecond);

void BM_Render200KB(benchmark::State& state) {
  const std::string reply = replyOfSize(200 * 1024);
  const auto profile = static_cast<ColorProfile>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(RenderMarkdownSimple(reply, 100, profile));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_Render200KB)
    ->Arg(static_cast<int>(ColorProfile::kNone))
    ->Arg(static_cast<int>(ColorProfile::kTrueColor))
    ->Unit(benchmark::kMillisecond);

void BM_WordWrap200KB(benchmark::State& state) {
  const std::string reply = replyOfSize(200 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(dozurazi::render::WordWrap(reply, 60));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_WordWrap200KB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
