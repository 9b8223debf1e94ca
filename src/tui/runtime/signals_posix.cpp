#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

#include "core/unique_fd.h"
#include "tui/runtime/signals.h"
#include "tui/runtime/terminal.h"

namespace dozurazi::tui {

namespace {

constexpr int kRelayed[] = {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT};
constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<int> g_write_fd{-1};
std::atomic<bool> g_termination_pending{false};
struct sigaction g_old_relayed[std::size(kRelayed)];
struct sigaction g_old_fatal[std::size(kFatal)];

bool IsTermination(int signo) {
  return signo == SIGTERM || signo == SIGHUP || signo == SIGINT || signo == SIGQUIT;
}

void RelayHandler(int signo) {
  int saved_errno = errno;
  if (IsTermination(signo) && g_termination_pending.exchange(true)) {
    EmergencyRestoreTerminal();
    signal(signo, SIG_DFL);
    raise(signo);
  }
  unsigned char byte = static_cast<unsigned char>(signo);
  int fd = g_write_fd.load();
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

void FatalHandler(int signo, siginfo_t* info, void*) {
  EmergencyRestoreTerminal();
  for (size_t i = 0; i < std::size(kFatal); ++i) {
    if (kFatal[i] == signo) sigaction(signo, &g_old_fatal[i], nullptr);
  }
  // A real fault re-runs the faulting instruction on return and so reaches
  // the old action; an abort or a signal sent by someone must be raised again.
  bool fault = signo != SIGABRT && info != nullptr && info->si_code > 0;
  if (!fault) raise(signo);
}

RelayedSignal Classify(int signo) {
  switch (signo) {
    case SIGWINCH:
      return {SignalKind::kWindowChange, signo};
    case SIGTSTP:
      return {SignalKind::kStop, signo};
    case SIGCONT:
      return {SignalKind::kContinue, signo};
    default:
      return {SignalKind::kTermination, signo};
  }
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

struct SignalRelay::Channel {
  core::UniqueFd read_fd;
  core::UniqueFd write_fd;
};

SignalRelay::SignalRelay(std::unique_ptr<Channel> channel) : channel_(std::move(channel)) {}

core::Result<std::unique_ptr<SignalRelay>> SignalRelay::Install() {
  int fds[2];
  if (pipe(fds) != 0) return core::Fail(std::string("creating a pipe: ") + std::strerror(errno));
  SetNonBlocking(fds[0]);
  SetNonBlocking(fds[1]);
  g_write_fd = fds[1];
  g_termination_pending = false;
  struct sigaction relay {};
  relay.sa_handler = RelayHandler;
  sigemptyset(&relay.sa_mask);
  relay.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kRelayed); ++i)
    sigaction(kRelayed[i], &relay, &g_old_relayed[i]);
  struct sigaction fatal {};
  fatal.sa_sigaction = FatalHandler;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_NODEFER | SA_SIGINFO;
  for (size_t i = 0; i < std::size(kFatal); ++i) sigaction(kFatal[i], &fatal, &g_old_fatal[i]);
  auto channel = std::make_unique<Channel>();
  channel->read_fd.reset(fds[0]);
  channel->write_fd.reset(fds[1]);
  return std::unique_ptr<SignalRelay>(new SignalRelay(std::move(channel)));
}

SignalRelay::~SignalRelay() {
  for (size_t i = 0; i < std::size(kRelayed); ++i)
    sigaction(kRelayed[i], &g_old_relayed[i], nullptr);
  for (size_t i = 0; i < std::size(kFatal); ++i) sigaction(kFatal[i], &g_old_fatal[i], nullptr);
  // The handler stops writing before the pipe's ends close with the members.
  g_write_fd = -1;
}

std::intptr_t SignalRelay::waitable() const {
  return channel_->read_fd.get();
}

std::vector<RelayedSignal> SignalRelay::Drain() {
  std::vector<RelayedSignal> out;
  unsigned char buf[64];
  while (true) {
    ssize_t n = ::read(channel_->read_fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) out.push_back(Classify(buf[i]));
  }
  return out;
}

void SignalRelay::StopProcess() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

bool SignalRelay::CanStopProcess() {
  return true;
}

const char* SignalName(int signo) {
  switch (signo) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTSTP:
      return "SIGTSTP";
    case SIGCONT:
      return "SIGCONT";
    case SIGWINCH:
      return "SIGWINCH";
    default:
      return "signal";
  }
}

}  // namespace dozurazi::tui
