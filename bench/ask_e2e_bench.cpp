// `chat ask` end to end: the whole command (parsing, login, request, stream
// reader, event loop, the tokens waiting in the queue written together)
// against the mock service on loopback, for a stream of 1,000,000 tokens with
// stdout going to a pipe that a thread drains, as when the answer is piped
// into another program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "cli/root.h"
#include "cli/tree.h"
#include "mock_service.h"

namespace {

using namespace dozurazi;

constexpr int kTokens = 1'000'000;
constexpr int kEventsPerStep = 1000;

mock::Scenario MillionTokens() {
  std::string chunk;
  for (int i = 0; i < kEventsPerStep; ++i) {
    chunk += mock::EventBytes("token", R"({"content":"tok )" + std::to_string(i % 10) + R"("})");
  }
  mock::ChatScript chat;
  for (int i = 0; i < kTokens / kEventsPerStep; ++i) {
    mock::StreamStep step;
    step.kind = mock::StreamStep::Kind::kRaw;
    step.raw = chunk;
    chat.steps.push_back(step);
  }
  mock::StreamStep done;
  done.kind = mock::StreamStep::Kind::kEvent;
  done.event = "done";
  done.data = "{}";
  chat.steps.push_back(done);
  mock::Scenario scenario;
  scenario.chats.push_back(chat);
  return scenario;
}

// A private HOME with a login file, no keyring, and a search path without
// tools, so the environment probes do not spend their budget.
std::string PrepareEnvironment(const std::string& endpoint) {
  char pattern[] = "/tmp/dozurazi-ask-bench-XXXXXX";
  std::string home = mkdtemp(pattern);
  std::filesystem::create_directories(home + "/.config/dozurazi");
  std::filesystem::create_directories(home + "/bin");
  std::string login = R"({"api_token":"vxl_bench","user_email":"bench@example.com"})";
  int fd = open((home + "/.config/dozurazi/credentials.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                0600);
  (void)!write(fd, login.data(), login.size());
  close(fd);
  setenv("HOME", home.c_str(), 1);
  setenv("PATH", (home + "/bin").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  setenv("VEXLAR_ENDPOINT", endpoint.c_str(), 1);
  return home;
}

void BM_AskMillionTokens(benchmark::State& state) {
  auto mock = mock::MockService::Start(MillionTokens());
  if (!mock) {
    state.SkipWithError(mock.error().message().c_str());
    return;
  }
  std::string home = PrepareEnvironment((*mock)->BaseURL());
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  std::thread drain([fd = fds[0]] {
    char buf[65536];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
  });
  std::FILE* answer = fdopen(fds[1], "w");
  // Notices and a failure's text stay readable for a failed run.
  std::FILE* notices = std::tmpfile();
  int no_input = open("/dev/null", O_RDONLY);
  std::unique_ptr<cli::Command> root = cli::NewRootCommand();
  cli::Io io{no_input, answer, notices, false, false, false};
  for (auto _ : state) {
    lseek(no_input, 0, SEEK_SET);
    if (cli::Run(*root, {"-p", "benchmark"}, io) != 0) {
      std::string text(4096, '\0');
      std::rewind(notices);
      text.resize(std::fread(text.data(), 1, text.size(), notices));
      state.SkipWithError(("chat ask failed: " + text).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kTokens);
  state.counters["events_per_second"] = benchmark::Counter(
      static_cast<double>(kTokens), benchmark::Counter::kIsIterationInvariantRate);
  std::fclose(answer);  // the drain sees the end of the pipe
  drain.join();
  std::fclose(notices);
  close(no_input);
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_AskMillionTokens)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
