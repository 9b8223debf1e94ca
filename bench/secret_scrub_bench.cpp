// Cost of scrubbing secrets from 1 MiB of command output, the most a stream
// shows: ordinary listing text with a few secrets in it, configuration text
// in the forms the key rules read, and the shapes that make the scanner
// work hardest (every line a key, an endless run of key characters and
// dashes, the user's token's first letters everywhere). Each should stay
// well under 5 ms: both passes are linear in the text.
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
      "    token: eyJhbGciOiJSUzI1NiIsImtpZCI6IkpXVCJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl\n"
      "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n");
  Scrub(state, text);
}

void ConfigurationText(benchmark::State& state) {
  static const std::string text = Repeat(
      "[service]\nendpoint = https://ada:hunter2@db.internal:5432/app\nretries = 3\n"
      "\"clientSecret\": \"GOCSPX-abcdefghijklmnopqrst\", \"region\": \"eu-west-1\",\n"
      "metadata:\n  annotations:\n    deployment.kubernetes.io/revision: \"4\"\n"
      "  tls.key: |\n    MIIEpAIBAAKCAQEAxyzxyzxyzxyzxyzxyzxyzxyzxyz\n"
      "GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789 Author: Ada <ada@example.com>\n");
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

void OwnTokenPrefixesEverywhere(benchmark::State& state) {
  static const std::string text = Repeat("vx_acct_ vx_ac\nVX_ACCT_0123 vx_acct_01234567 ");
  Scrub(state, text);
}

}  // namespace

BENCHMARK(ListingWithSecrets)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfigurationText)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryLineAKey)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyCharactersAndDashes)->Unit(benchmark::kMillisecond);
BENCHMARK(OwnTokenPrefixesEverywhere)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
