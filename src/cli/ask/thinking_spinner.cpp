#include "cli/ask/thinking_spinner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#include <csignal>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>

#include "cli/ask/terminal_text.h"

namespace dozurazi::cli {
namespace {

constexpr std::array<std::string_view, 10> kGlyphs = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                      "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr auto kFrameInterval = std::chrono::milliseconds(100);

// While a spinner is drawn, a Ctrl+C (or a hang-up, a kill) that ends the
// program erases its line first, so the shell's prompt does not land after
// "Thinking…". Only signals nobody else handles are taken, and the default
// action follows at once.
#ifdef _WIN32
BOOL WINAPI EraseOnConsoleEvent(DWORD) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), ThinkingSpinner::kErase,
            static_cast<DWORD>(std::strlen(ThinkingSpinner::kErase)), &written, nullptr);
  return FALSE;  // the default handler ends the process
}

void EraseLineOnExitSignals(std::FILE*) {
  SetConsoleCtrlHandler(EraseOnConsoleEvent, TRUE);
}

void StopErasingOnExitSignals() {
  SetConsoleCtrlHandler(EraseOnConsoleEvent, FALSE);
}
#else
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::atomic<int> g_erase_fd{-1};
std::array<bool, kEndingSignals.size()> g_taken{};

extern "C" void EraseThenEnd(int sig) {
  const int fd = g_erase_fd.load();
  if (fd >= 0) (void)!write(fd, ThinkingSpinner::kErase, std::strlen(ThinkingSpinner::kErase));
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

void EraseLineOnExitSignals(std::FILE* err) {
  g_erase_fd.store(fileno(err));
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction current {};
    g_taken[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction erase {};
    erase.sa_handler = EraseThenEnd;
    sigemptyset(&erase.sa_mask);
    g_taken[i] = sigaction(kEndingSignals[i], &erase, nullptr) == 0;
  }
}

void StopErasingOnExitSignals() {
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (!g_taken[i]) continue;
    g_taken[i] = false;
    // A handler someone installed meanwhile stays.
    struct sigaction current {};
    if (sigaction(kEndingSignals[i], nullptr, &current) != 0 ||
        current.sa_handler != EraseThenEnd) {
      continue;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(kEndingSignals[i], &dfl, nullptr);
  }
  g_erase_fd.store(-1);
}
#endif

}  // namespace

ThinkingSpinner::ThinkingSpinner(std::FILE* err, bool enabled) : err_(err), active_(enabled) {
  if (!active_) return;
  EraseLineOnExitSignals(err_);
  WriteStyledNow(err_, Frame(0));
  thread_ = std::thread([this] { Animate(); });
}

ThinkingSpinner::~ThinkingSpinner() {
  Stop();
}

std::string ThinkingSpinner::Frame(size_t index) {
  return "\r" + std::string(kGlyphs[index % kGlyphs.size()]) + " Thinking…";
}

void ThinkingSpinner::Animate() {
  std::unique_lock lock(mutex_);
  for (size_t frame = 1;; ++frame) {
    if (wake_.wait_for(lock, kFrameInterval, [this] { return stopping_; })) return;
    WriteStyledNow(err_, Frame(frame));
  }
}

void ThinkingSpinner::Stop() {
  if (!active_) return;
  active_ = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  WriteStyledNow(err_, kErase);
  StopErasingOnExitSignals();
}

}  // namespace dozurazi::cli
