// A fast burst of tokens in the full-screen chat, side by side with the
// one-shot ask reading the same stream from the same service, in one run.
//
//   chat_burst_bench [PAIRS]
//
// Time: the chat's whole turn (Enter to the end of the stream handled, frames
// drawn into a sink, the animation ticks rendering the reply as on screen)
// against `-p` with stdout to a drained pipe; the pairs alternate and the
// ratio is the median of the pair-by-pair ratios.
// Memory: the same reply sent as 1,000 and as 100,000 tokens, each played
// by the chat in a child process of its own (this program again), whose peak
// resident size the parent reads when it ends; the mock service stays here,
// so its copy of the stream is not counted.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat/screen/program_model.h"
#include "chat/screen/update.h"
#include "cli/root.h"
#include "cli/tree.h"
#include "client/client.h"
#include "mock_service.h"
#include "tui/runtime/program.h"

namespace {

using namespace dozurazi;
using Seconds = std::chrono::duration<double>;

constexpr int kBurstTokens = 100'000;
constexpr int kCoarseTokens = 1'000;

// The reply as `count` tokens: 100,000 small pieces of a few paragraphs,
// joined `100000 / count` at a time, so every count carries the same text.
std::vector<std::string> ReplyTokens(int count) {
  std::vector<std::string> pieces;
  pieces.reserve(kBurstTokens);
  for (int i = 0; i < kBurstTokens; ++i) {
    pieces.push_back(i % 40 == 39 ? "end.\n\n" : "w" + std::to_string(i % 10) + " ");
  }
  const int per = kBurstTokens / count;
  std::vector<std::string> tokens;
  for (int i = 0; i < kBurstTokens; i += per) {
    std::string token;
    for (int j = i; j < i + per; ++j) token += pieces[j];
    tokens.push_back(std::move(token));
  }
  return tokens;
}

mock::Scenario Burst(int count) {
  mock::ChatScript chat;
  std::string raw;
  for (const auto& token : ReplyTokens(count)) {
    raw += mock::EventBytes("token", "{\"content\":" + nlohmann::json(token).dump() + "}");
  }
  mock::StreamStep body;
  body.kind = mock::StreamStep::Kind::kRaw;
  body.raw = std::move(raw);
  chat.steps.push_back(std::move(body));
  mock::StreamStep done;
  done.kind = mock::StreamStep::Kind::kEvent;
  done.event = "done";
  done.data = "{}";
  chat.steps.push_back(done);
  mock::Scenario scenario;
  scenario.chats.push_back(std::move(chat));
  return scenario;
}

// The chat's own model with one question sent once the screen has its size;
// the program quits when the turn is over.
class OneTurn : public tui::ProgramModel {
 public:
  explicit OneTurn(const std::string& endpoint)
      : chat_(chat::NewModel(client::NewClient(endpoint, "vxl_bench_token"), "Bench", endpoint, {},
                             tool_context::LocalToolContext{})) {}

  tui::Cmd Init() override { return chat_.Init(); }
  tui::Cmd Update(const tui::Msg& msg) override {
    tui::Cmd cmd = chat_.Update(msg);
    chat::Model& m = chat_.model();
    if (!sent_ && msg.Is<tui::WindowSizeMsg>()) {
      sent_ = true;
      started_ = std::chrono::steady_clock::now();
      m.view.textarea.SetValue("burst");
      tui::Key enter;
      enter.type = tui::KeyType::kEnter;
      return tui::Batch({cmd, chat_.Update(tui::Msg(enter))});
    }
    if (sent_ && !m.turn.streaming) {
      ended_ = std::chrono::steady_clock::now();
      return tui::Quit();
    }
    return cmd;
  }
  std::string View() override { return chat_.View(); }

  Seconds elapsed() const { return ended_ - started_; }
  size_t reply_bytes() const {
    const auto& messages = chat_.model().thread.messages;
    return messages.empty() ? 0 : messages.back().Content.size();
  }

 private:
  chat::ChatProgram chat_;
  bool sent_ = false;
  std::chrono::steady_clock::time_point started_, ended_;
};

class Sink : public tui::Output {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
  size_t bytes_ = 0;
};

struct ChatRun {
  Seconds elapsed{};
  size_t reply_bytes = 0;
};

ChatRun RunChat(const std::string& endpoint) {
  OneTurn model(endpoint);
  Sink sink;
  tui::ProgramOptions options;
  options.input_fd = -1;
  options.output = &sink;
  options.handle_signals = false;
  options.default_width = 120;
  options.default_height = 40;
  tui::Program program(model, options);
  if (auto status = program.Run(); !status) {
    std::fprintf(stderr, "chat failed: %s\n", status.error().message().c_str());
    std::exit(1);
  }
  return {model.elapsed(), model.reply_bytes()};
}

// A private HOME with a login file and a search path without tools, as in
// the one-shot ask's own benchmark.
std::string PrepareEnvironment(const std::string& endpoint) {
  char pattern[] = "/tmp/dozurazi-burst-bench-XXXXXX";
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

Seconds RunAsk(std::FILE* answer) {
  std::FILE* notices = std::tmpfile();
  int no_input = open("/dev/null", O_RDONLY);
  std::unique_ptr<cli::Command> root = cli::NewRootCommand();
  cli::Io io{no_input, answer, notices, false, false, false};
  auto start = std::chrono::steady_clock::now();
  int code = cli::Run(*root, {"-p", "burst"}, io);
  Seconds elapsed = std::chrono::steady_clock::now() - start;
  if (code != 0) {
    std::string text(4096, '\0');
    std::rewind(notices);
    text.resize(std::fread(text.data(), 1, text.size(), notices));
    std::fprintf(stderr, "ask failed: %s\n", text.c_str());
    std::exit(1);
  }
  std::fclose(notices);
  close(no_input);
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The peak resident size (KiB) of a child that plays one turn of `endpoint`.
long ChildPeakKiB(const std::string& endpoint) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "chat_burst_bench", "--child", endpoint.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

int Child(const std::string& endpoint) {
  ChatRun run = RunChat(endpoint);
  return run.reply_bytes > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return Child(argv[2]);
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  auto burst = mock::MockService::Start(Burst(kBurstTokens));
  auto coarse = mock::MockService::Start(Burst(kCoarseTokens));
  if (!burst || !coarse) {
    std::fprintf(stderr, "mock service failed to start\n");
    return 1;
  }
  const std::string home = PrepareEnvironment((*burst)->BaseURL());

  int fds[2];
  if (pipe(fds) != 0) return 1;
  std::thread drain([fd = fds[0]] {
    char buf[65536];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
  });
  std::FILE* answer = fdopen(fds[1], "w");

  std::vector<double> asks, chats, ratios;
  size_t reply_bytes = 0;
  for (int i = 0; i < pairs; ++i) {
    double ask = RunAsk(answer).count();
    ChatRun chat = RunChat((*burst)->BaseURL());
    reply_bytes = chat.reply_bytes;
    asks.push_back(ask);
    chats.push_back(chat.elapsed.count());
    ratios.push_back(chat.elapsed.count() / ask);
  }
  std::fclose(answer);
  drain.join();

  long peak_coarse = ChildPeakKiB((*coarse)->BaseURL());
  long peak_burst = ChildPeakKiB((*burst)->BaseURL());
  std::filesystem::remove_all(home);

  // "name value" lines, as the other side-by-side scripts print.
  std::printf("burst_reply_bytes %zu\n", reply_bytes);
  std::printf("burst_tokens %d\n", kBurstTokens);
  std::printf("burst_chat_ms %.1f\n", Median(chats) * 1e3);
  std::printf("burst_ask_ms %.1f\n", Median(asks) * 1e3);
  std::printf("burst_ratio %.2f\n", Median(ratios));
  std::printf("burst_chat_us_per_token %.2f\n", Median(chats) * 1e6 / kBurstTokens);
  std::printf("burst_peak_%d_MiB %.1f\n", kCoarseTokens, peak_coarse / 1024.0);
  std::printf("burst_peak_%d_MiB %.1f\n", kBurstTokens, peak_burst / 1024.0);
  std::printf("burst_peak_difference_MiB %.1f\n", (peak_burst - peak_coarse) / 1024.0);
  std::printf("burst_pairs %d\n", pairs);
  return peak_coarse > 0 && peak_burst > 0 ? 0 : 1;
}
