#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/process.h"

extern char** environ;

namespace dozurazi::core {
namespace {

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// A file descriptor closed on every way out.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Result<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail("creating pipe: " + ErrnoText(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// posix_spawn's attribute and file-action objects, destroyed on every way out.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Own session (so also own process group and no controlling terminal), no
// blocked or ignored signals inherited, stdin from the null device, and the
// two output pipes on 1 and 2. The pipes' own descriptors are O_CLOEXEC, so
// the child keeps only 0, 1 and 2.
Status PrepareSpawn(SpawnSetup& setup, int out_fd, int err_fd) {
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (int rc = posix_spawnattr_setflags(&setup.attr, flags); rc != 0) {
    return Fail("spawn attributes: " + ErrnoText(rc));
  }
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  if (int rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
      rc != 0) {
    return Fail("spawn file actions: " + ErrnoText(rc));
  }
  posix_spawn_file_actions_adddup2(&setup.actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&setup.actions, err_fd, 2);
  return {};
}

std::vector<char*> CStrings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

void Append(CapturedOutput& sink, const char* data, size_t n, size_t keep) {
  sink.total += n;
  if (sink.data.size() < keep) sink.data.append(data, std::min(n, keep - sink.data.size()));
}

int PollTimeoutMs(const Context& ctx) {
  auto deadline = ctx.Deadline();
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left < 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

// A running child and everything needed to watch it.
class Child {
 public:
  Child(pid_t pid, Fd out, Fd err) : pid_(pid), out_(std::move(out)), err_(std::move(err)) {
    pidfd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Whatever is left of the group goes with the call.
  ~Child() {
    if (!reaped_) Reap(true);
    ::kill(-pid_, SIGKILL);
  }

  ProcessResult Watch(const Context& ctx, const ProcessOptions& options);

 private:
  void Reap(bool block) {
    int status = 0;
    for (;;) {
      pid_t got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
      if (got < 0 && errno == EINTR) continue;
      if (got == pid_) {
        reaped_ = true;
        status_ = status;
      } else if (got < 0) {
        reaped_ = true;  // nothing left to wait for
      }
      return;
    }
  }
  void KillGroup() { ::kill(-pid_, SIGKILL); }
  bool ReadInto(Fd& fd, CapturedOutput& sink, size_t keep);

  pid_t pid_;
  Fd out_;
  Fd err_;
  Fd pidfd_;
  bool reaped_ = false;
  int status_ = 0;
};

// Reads what is there; false (and the descriptor closed) at end of file.
bool Child::ReadInto(Fd& fd, CapturedOutput& sink, size_t keep) {
  std::array<char, size_t{64} * 1024> buf;
  ssize_t n = ::read(fd.get(), buf.data(), buf.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    fd.reset();
    return false;
  }
  Append(sink, buf.data(), static_cast<size_t>(n), keep);
  return true;
}

ProcessResult Child::Watch(const Context& ctx, const ProcessOptions& options) {
  ProcessResult result;
  Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  auto on_done = ctx.OnDone([fd = wake.get()] {
    uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(fd, &one, sizeof one);
  });

  for (;;) {
    if (!out_ && !err_ && reaped_) break;
    if (ctx.Done()) {
      KillGroup();
      result.end = ctx.Err().IsCanceled() ? ProcessEnd::kCanceled : ProcessEnd::kDeadline;
      Reap(true);
      return result;
    }
    std::array<pollfd, 4> fds{};
    nfds_t count = 0;
    auto add = [&](const Fd& fd) { fds[count++] = pollfd{fd ? fd.get() : -1, POLLIN, 0}; };
    add(out_);
    add(err_);
    add(wake);
    bool watch_pid = !reaped_ && pidfd_;
    fds[count++] = pollfd{watch_pid ? pidfd_.get() : -1, POLLIN, 0};
    int timeout = PollTimeoutMs(ctx);
    // Without a pidfd, look at the child now and then.
    if (!reaped_ && !pidfd_ && (timeout < 0 || timeout > 20)) timeout = 20;
    int ready = ::poll(fds.data(), count, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents) ReadInto(out_, result.out, options.keep_bytes);
    if (fds[1].revents) ReadInto(err_, result.err, options.keep_bytes);
    if (!reaped_ && (fds[3].revents || !pidfd_)) Reap(false);
    if (options.kill_after_bytes > 0 &&
        result.out.total + result.err.total > options.kill_after_bytes) {
      KillGroup();
      Reap(true);
      result.end = ProcessEnd::kFlood;
      return result;
    }
  }
  if (!reaped_) Reap(true);
  if (WIFEXITED(status_)) {
    result.end = ProcessEnd::kExited;
    result.exit_code = WEXITSTATUS(status_);
  } else {
    result.end = ProcessEnd::kSignaled;
    result.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  }
  return result;
}

}  // namespace

Result<ProcessResult> RunProcess(const Context& ctx, const ProcessOptions& options) {
  if (options.argv.empty()) return Fail("no program to run");
  if (ctx.Done()) return Fail(ctx.Err());
  auto out = MakePipe();
  if (!out) return Fail(out.error());
  Result<Pipe> err = Pipe{};
  if (!options.merge_output) {
    err = MakePipe();
    if (!err) return Fail(err.error());
  }
  SpawnSetup setup;
  int err_write = options.merge_output ? out->write.get() : err->write.get();
  if (auto st = PrepareSpawn(setup, out->write.get(), err_write); !st) return Fail(st.error());

  auto argv = CStrings(options.argv);
  std::vector<char*> envp;
  if (options.env) envp = CStrings(*options.env);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attr, argv.data(),
                         options.env ? envp.data() : environ);
  if (rc != 0) return Fail("starting " + options.argv[0] + ": " + ErrnoText(rc));
  out->write.reset();
  err->write.reset();

  Child child(pid, std::move(out->read), std::move(err->read));
  return child.Watch(ctx, options);
}

std::optional<std::string> LookPath(std::string_view program, std::string_view path_value) {
  auto executable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) {
    std::string path(program);
    if (executable(path)) return path;
    return std::nullopt;
  }
  size_t start = 0;
  while (start <= path_value.size()) {
    size_t end = path_value.find(':', start);
    if (end == std::string_view::npos) end = path_value.size();
    std::string_view dir = path_value.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate(dir);
    if (candidate.back() != '/') candidate += '/';
    candidate += program;
    if (executable(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> LookPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  return LookPath(program, path ? path : "");
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace dozurazi::core
