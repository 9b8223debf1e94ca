// The real chat on a pseudo-terminal of 120 x 40 with true colour, against
// the mock service in this process, as a person uses it:
//
//   chat_pty_bench DOZURAZI_BINARY [SAMPLES]
//
// Esc: a reply streams in (a token every 2 ms); Esc is typed and the time
// until "Reply cancelled" reaches the terminal is taken, once per sample, in
// a fresh chat each time.
// First frame: from the start of the process to the input's prompt on
// screen, with this machine's tools on PATH, on an empty cache against a
// warm one (alternating).
// Memory: 100 questions, each answered by a 10 KB Markdown reply in 400-byte
// tokens (a 1 MB transcript); the resident size of the chat process (VmRSS)
// once the last reply is on screen, and its peak (VmHWM).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mock_service.h"

namespace {

using namespace dozurazi;
using Clock = std::chrono::steady_clock;

// Part of the input's placeholder that the first frame shows whole (its first
// letter carries the cursor's style).
const std::string kPrompt = "(Enter to send";

mock::StreamStep Raw(std::string bytes) {
  mock::StreamStep step;
  step.kind = mock::StreamStep::Kind::kRaw;
  step.raw = std::move(bytes);
  return step;
}

mock::StreamStep Delay(int ms) {
  mock::StreamStep step;
  step.kind = mock::StreamStep::Kind::kDelay;
  step.ms = ms;
  return step;
}

std::string Token(const std::string& text) {
  return mock::EventBytes("token", "{\"content\":" + nlohmann::json(text).dump() + "}");
}

std::string DoneEvent() {
  return mock::EventBytes("done", "{}");
}

// A long reply that keeps streaming until the turn is cancelled.
mock::Scenario SlowStream() {
  mock::ChatScript chat;
  for (int i = 0; i < 20000; ++i) {
    chat.steps.push_back(Raw(Token(i % 12 == 11 ? "streaming.\n\n" : "streaming ")));
    chat.steps.push_back(Delay(2));
  }
  chat.steps.push_back(Raw(DoneEvent()));
  mock::Scenario scenario;
  scenario.chats.push_back(std::move(chat));
  return scenario;
}

// About 10 KB of Markdown: headings, lists, code, a table; ends with `marker`.
std::string Reply(int i, const std::string& marker) {
  std::string out = "## Findings " + std::to_string(i) + "\n\n";
  while (out.size() < 10000) {
    out +=
        "The **error rate** of `api-gateway` rose after the deploy; p99 latency went from "
        "210ms to 840ms while traffic stayed flat.\n\n- restarts: 3\n- errors: 2.3%\n\n"
        "```\nkubectl logs api-gateway-7f9c --since=1h | grep -c ERROR\n```\n\n"
        "| pod | restarts | age |\n|---|---|---|\n| api-7f9c | 3 | 2h |\n| api-1b2d | 0 | 5d |\n\n";
  }
  return out + "Done: " + marker + "\n";
}

std::string Marker(int i) {
  return "endofreply" + std::to_string(i) + "x";
}

mock::Scenario Transcript(int turns) {
  mock::Scenario scenario;
  for (int i = 0; i < turns; ++i) {
    const std::string reply = Reply(i, Marker(i));
    std::string raw;
    for (size_t at = 0; at < reply.size(); at += 400) raw += Token(reply.substr(at, 400));
    mock::ChatScript chat;
    chat.steps.push_back(Raw(raw + DoneEvent()));
    scenario.chats.push_back(std::move(chat));
  }
  return scenario;
}

struct Home {
  std::string path;
  explicit Home() {
    char pattern[] = "/tmp/dozurazi-pty-bench-XXXXXX";
    path = mkdtemp(pattern);
    std::filesystem::create_directories(path + "/.config/dozurazi");
    std::filesystem::create_directories(path + "/bin");
    std::ofstream(path + "/.config/dozurazi/credentials.json")
        << R"({"api_token":"vxl_bench_token_abcdef","user_email":"dev@example.com",)"
        << R"("account_uuid":"acc-1","account_name":"Bench"})";
    std::filesystem::permissions(
        path + "/.config/dozurazi/credentials.json",
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  ~Home() { std::filesystem::remove_all(path); }
};

// The chat in a pseudo-terminal; everything it writes is kept.
class Chat {
 public:
  // `path` and `cache` (empty: the home's own) are what the chat searches
  // for tools and where it keeps what it learnt of them.
  Chat(const std::string& binary, const std::string& home, const std::string& endpoint,
       const std::string& path = "", const std::string& cache = "")
      : started_(Clock::now()) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    std::string slave = ptsname(master_);
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    ioctl(master_, TIOCSWINSZ, &size);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      close(master_);
      std::vector<std::string> env = {
          "HOME=" + home,
          "PATH=" + (path.empty() ? home + "/bin" : path),
          "XDG_CACHE_HOME=" + (cache.empty() ? home + "/.cache" : cache),
          "KUBECONFIG=" + home + "/.kube/config",
          "CLOUDSDK_CONFIG=" + home + "/.config/gcloud",
          "TERM=xterm-256color",
          "COLORTERM=truecolor",
          "LANG=C.UTF-8",
          "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
          "VEXLAR_ACCOUNT_UUID=acc-1",
          "VEXLAR_ENDPOINT=" + endpoint};
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      execle(binary.c_str(), binary.c_str(), "chat", "start", static_cast<char*>(nullptr),
             envp.data());
      _exit(127);
    }
  }
  ~Chat() {
    kill(pid_, SIGTERM);
    // Drain, so that it is not blocked writing while it ends.
    auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until && waitpid(pid_, nullptr, WNOHANG) == 0) Read(10);
    close(master_);
  }

  void Type(std::string_view text) { (void)!write(master_, text.data(), text.size()); }

  // Reads what came within `ms`; false at the end of the output.
  bool Read(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<size_t>(n));
    return true;
  }

  // Waits until `text` shows after byte `from` of the output; its end, or npos.
  size_t WaitFor(const std::string& text, size_t from, std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    while (true) {
      size_t at = out_.find(text, from > text.size() ? from - text.size() : 0);
      if (at != std::string::npos) return at + text.size();
      if (Clock::now() >= until || !Read(5)) return std::string::npos;
    }
  }

  size_t size() const { return out_.size(); }
  Clock::time_point started() const { return started_; }
  pid_t pid() const { return pid_; }

 private:
  Clock::time_point started_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

long StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return false;
}

bool MeasureEsc(const std::string& binary, int samples) {
  auto mock = mock::MockService::Start(SlowStream());
  if (!mock) return Fail("mock service failed to start");
  std::vector<double> times;
  for (int i = 0; i < samples; ++i) {
    Home home;
    Chat chat(binary, home.path, (*mock)->BaseURL());
    if (chat.WaitFor(kPrompt, 0, std::chrono::seconds(10)) == std::string::npos) {
      return Fail("the chat did not start");
    }
    chat.Type("stream please\r");
    size_t at = chat.WaitFor("streaming", chat.size(), std::chrono::seconds(10));
    if (at == std::string::npos) return Fail("the reply did not stream");
    // Let it stream for a while, reading as a terminal does.
    auto until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until) chat.Read(5);
    size_t from = chat.size();
    auto pressed = Clock::now();
    chat.Type("\x1b");
    if (chat.WaitFor("Reply cancelled", from, std::chrono::seconds(5)) == std::string::npos) {
      return Fail("Esc did not cancel the reply");
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
  }
  std::printf("esc_median_ms %.1f\n", Median(times));
  std::printf("esc_max_ms %.1f\n", *std::max_element(times.begin(), times.end()));
  std::printf("esc_samples %d\n", samples);
  return true;
}

// From the start of the process to its first frame (the input's prompt on
// screen), with this machine's tools on PATH.
double FirstFrameMs(const std::string& binary, const Home& home, const std::string& endpoint,
                    const std::string& cache) {
  const char* path = std::getenv("PATH");
  Chat chat(binary, home.path, endpoint, path ? path : "/usr/bin:/bin", cache);
  if (chat.WaitFor(kPrompt, 0, std::chrono::seconds(20)) == std::string::npos) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - chat.started()).count();
}

// The first frame on an empty cache (a fresh folder each time) against a
// warm one, alternating.
bool MeasureFirstFrame(const std::string& binary, int pairs) {
  auto mock = mock::MockService::Start(mock::Scenario{});
  if (!mock) return Fail("mock service failed to start");
  Home home;
  const std::string warm = home.path + "/warm-cache";
  // Fills the warm cache, and gives probes that go on in the background
  // time to finish.
  if (FirstFrameMs(binary, home, (*mock)->BaseURL(), warm) < 0) return Fail("no first frame");
  usleep(2'000'000);
  std::vector<double> cold_ms, warm_ms, ratios;
  for (int i = 0; i < pairs; ++i) {
    const std::string cold = home.path + "/cold-" + std::to_string(i);
    double c = FirstFrameMs(binary, home, (*mock)->BaseURL(), cold);
    double w = FirstFrameMs(binary, home, (*mock)->BaseURL(), warm);
    if (c < 0 || w < 0) return Fail("no first frame");
    cold_ms.push_back(c);
    warm_ms.push_back(w);
    ratios.push_back(c / w);
  }
  std::printf("first_frame_cold_ms %.1f\n", Median(cold_ms));
  std::printf("first_frame_warm_ms %.1f\n", Median(warm_ms));
  std::printf("first_frame_ratio %.2f\n", Median(ratios));
  std::printf("first_frame_pairs %d\n", pairs);
  return true;
}

bool MeasureTranscript(const std::string& binary) {
  constexpr int kTurns = 100;
  auto mock = mock::MockService::Start(Transcript(kTurns));
  if (!mock) return Fail("mock service failed to start");
  Home home;
  Chat chat(binary, home.path, (*mock)->BaseURL());
  if (chat.WaitFor(kPrompt, 0, std::chrono::seconds(10)) == std::string::npos) {
    return Fail("the chat did not start");
  }
  long empty = StatusKiB(chat.pid(), "VmRSS");
  for (int i = 0; i < kTurns; ++i) {
    size_t from = chat.size();
    chat.Type("question " + std::to_string(i) + "\r");
    if (chat.WaitFor(Marker(i), from, std::chrono::seconds(20)) == std::string::npos) {
      return Fail("a reply did not arrive");
    }
  }
  // The end of a turn settles (its drafts freed) within a frame or two.
  auto until = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < until) chat.Read(10);
  std::printf("memory_empty_MiB %.1f\n", empty / 1024.0);
  std::printf("memory_transcript_MiB %.1f\n", StatusKiB(chat.pid(), "VmRSS") / 1024.0);
  std::printf("memory_transcript_anonymous_MiB %.1f\n", StatusKiB(chat.pid(), "RssAnon") / 1024.0);
  std::printf("memory_transcript_files_MiB %.1f\n", StatusKiB(chat.pid(), "RssFile") / 1024.0);
  std::printf("memory_peak_MiB %.1f\n", StatusKiB(chat.pid(), "VmHWM") / 1024.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: chat_pty_bench DOZURAZI_BINARY [SAMPLES]\n");
    return 2;
  }
  const std::string binary = argv[1];
  const int samples = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  signal(SIGPIPE, SIG_IGN);
  bool ok = MeasureEsc(binary, samples);
  ok = MeasureFirstFrame(binary, samples) && ok;
  ok = MeasureTranscript(binary) && ok;
  return ok ? 0 : 1;
}
