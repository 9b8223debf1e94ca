#include <windows.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <vector>

#include "core/wide_text.h"
#include "tui/runtime/signals.h"
#include "tui/runtime/terminal.h"

namespace dozurazi::tui {

namespace {

// The console calls its control handlers on a thread of their own, so the
// relay's queue takes a lock; the event wakes the input thread.
std::mutex g_mu;
HANDLE g_ready = nullptr;  // guarded by g_mu
std::vector<RelayedSignal> g_pending;
std::atomic<bool> g_termination_pending{false};

LPTOP_LEVEL_EXCEPTION_FILTER g_old_filter = nullptr;
void (*g_old_abort)(int) = SIG_DFL;

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
      // The second one while the first waits: the update loop is stuck, so
      // the console is put back here and the next handler (by default the
      // system's, which ends the process) takes over.
      if (g_termination_pending.exchange(true)) {
        EmergencyRestoreTerminal();
        return FALSE;
      }
      std::lock_guard lock(g_mu);
      if (g_ready == nullptr) return FALSE;
      g_pending.push_back({SignalKind::kTermination, type == CTRL_C_EVENT ? SIGINT : SIGBREAK});
      SetEvent(g_ready);
      return TRUE;
    }
    default:
      // The console closes, or the user logs off or the system shuts down:
      // the process ends as soon as the handlers return, with no time for
      // the update loop. The console is put back as the program found it.
      EmergencyRestoreTerminal();
      return FALSE;
  }
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  EmergencyRestoreTerminal();
  return g_old_filter != nullptr ? g_old_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signo) {
  EmergencyRestoreTerminal();
  std::signal(signo, g_old_abort);
  std::raise(signo);
}

}  // namespace

struct SignalRelay::Channel {
  HANDLE ready = nullptr;
};

SignalRelay::SignalRelay(std::unique_ptr<Channel> channel) : channel_(std::move(channel)) {}

core::Result<std::unique_ptr<SignalRelay>> SignalRelay::Install() {
  // Manual reset: Drain clears it under the lock it was set under.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ready == nullptr) {
    return core::Fail("creating an event: " + core::SystemErrorText(GetLastError()));
  }
  {
    std::lock_guard lock(g_mu);
    g_ready = ready;
    g_pending.clear();
  }
  g_termination_pending = false;
  if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
    const DWORD error = GetLastError();
    {
      std::lock_guard lock(g_mu);
      g_ready = nullptr;
    }
    CloseHandle(ready);
    return core::Fail("handling console control events: " + core::SystemErrorText(error));
  }
  g_old_filter = SetUnhandledExceptionFilter(OnUnhandledException);
  g_old_abort = std::signal(SIGABRT, OnAbort);
  if (g_old_abort == SIG_ERR) g_old_abort = SIG_DFL;
  auto channel = std::make_unique<Channel>();
  channel->ready = ready;
  return std::unique_ptr<SignalRelay>(new SignalRelay(std::move(channel)));
}

SignalRelay::~SignalRelay() {
  std::signal(SIGABRT, g_old_abort);
  SetUnhandledExceptionFilter(g_old_filter);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  // A handler already running finds no event to set.
  {
    std::lock_guard lock(g_mu);
    g_ready = nullptr;
    g_pending.clear();
  }
  CloseHandle(channel_->ready);
}

std::intptr_t SignalRelay::waitable() const {
  return reinterpret_cast<std::intptr_t>(channel_->ready);
}

std::vector<RelayedSignal> SignalRelay::Drain() {
  std::lock_guard lock(g_mu);
  std::vector<RelayedSignal> out;
  out.swap(g_pending);
  ResetEvent(channel_->ready);
  return out;
}

void SignalRelay::StopProcess() {}

bool SignalRelay::CanStopProcess() {
  return false;
}

const char* SignalName(int signo) {
  switch (signo) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGBREAK:
      return "SIGBREAK";
    default:
      return "signal";
  }
}

}  // namespace dozurazi::tui
