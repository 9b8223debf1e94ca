// Cost of scrubbing secrets from 1 MiB of command output, the most a stream
// shows: ordinary listing text with a few secrets in it, and the shapes that
// make the scanner work hardest (every line a key, or an endless run of key
// characters and dashes). Bytes per second should stay in the same range
// for all three: the scrubber is a single left-to-right pass.
#include <benchmark/benchmark.h>

#include <string>

#include "executor/secret_scrub.h"

namespace {

constexpr size_t kOneMiB = size_t{1} << 20;

std::string Repeat(const std::string& unit) {
  std::string text;
  while (text.size() < kOneMiB) text += unit;
  text.resize(kOneMiB);
  return text;
}

void Scrub(benchmark::State& state, const std::string& text) {
  const std::vector<std::string> own = {"vx_acct_0123456789abcdef"};
  for (auto _ : state) benchmark::DoNotOptimize(dozurazi::executor::ScrubSecrets(text, own));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ListingWithSecrets(benchmark::State& state) {
  static const std::string text = Repeat(
      "api-7d9f6c5b8-x2x4q   1/1     Running   0          3d    10.0.3.17   node-a\n"
      "worker-5c8d7f9b-l9k2m 1/1     Running   2          12h   10.0.4.22   node-b\n"
      "    token: eyJhbGciOiJSUzI1NiIsImtpZCI6IjEyMyJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl\n"
      "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n");
  Scrub(state, text);
}

void EveryLineAKey(benchmark::State& state) {
  static const std::string text = Repeat("password: hunter2\ntoken: abc\nAuthorization: x\n");
  Scrub(state, text);
}

void KeyCharactersAndDashes(benchmark::State& state) {
  static const std::string text = Repeat("-----BEGIN a_b-c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r ");
  Scrub(state, text);
}

}  // namespace

BENCHMARK(ListingWithSecrets)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryLineAKey)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyCharactersAndDashes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
