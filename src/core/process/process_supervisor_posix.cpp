#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/process/confinement_plan.h"
#include "core/process/process_fd.h"
#include "core/process/process_supervisor.h"
#include "core/process/tree_removal.h"

namespace dozurazi::core::process_detail {
namespace {

namespace raw = raw_io;

std::string ErrnoText(int err) {
  return std::strerror(err);
}

struct Pipe {
  Fd read;
  Fd write;
};

// Both ends above 2, so putting them on the child's 1 and 2 never lands a
// descriptor on itself (which would keep its close-on-exec flag).
Result<Pipe> MakePipe() {
  int fds[2];
  if (raw::Pipe(fds) != 0) return Fail("creating pipe: " + ErrnoText(errno));
  Pipe pipe{Fd(fds[0]), Fd(fds[1])};
  for (Fd* end : {&pipe.read, &pipe.write}) {
    if (end->get() > 2) continue;
    int moved = static_cast<int>(raw::DupAbove(end->get(), 3));
    if (moved < 0) return Fail("creating pipe: " + ErrnoText(errno));
    end->reset(moved);
  }
  return pipe;
}

// The supervisor starts with a copy of every descriptor the client had
// (sockets of the chat stream included); it keeps only the wake-up one and
// the command's read layer, and its standard streams become the null
// device, so a reader of the client's output sees its end when the client
// ends, not when the supervisor does.
void CloseInheritedDescriptors(int keep_a, int keep_b) {
  int low = std::min(keep_a, keep_b);
  int high = std::max(keep_a, keep_b);
  unsigned from = 3;
  for (int keep : {low, high}) {
    if (keep < 3 || static_cast<unsigned>(keep) < from) continue;
    if (static_cast<unsigned>(keep) > from) {
      ::syscall(SYS_close_range, from, static_cast<unsigned>(keep - 1), 0u);
    }
    from = static_cast<unsigned>(keep) + 1;
  }
  ::syscall(SYS_close_range, from, ~0u, 0u);
  Fd null_fd(static_cast<int>(raw::Open("/dev/null", O_RDWR)));
  for (int fd = 0; fd <= 2; ++fd) {
    if (null_fd && null_fd.get() != fd) ::syscall(SYS_dup3, null_fd.get(), fd, 0);
  }
  if (null_fd.get() <= 2) null_fd.release();
}

// What the command's child needs before it becomes the program; prepared by
// the supervisor, read by the child on its own stack.
struct CommandLaunch {
  char* path = nullptr;
  char** argv = nullptr;
  char** envp = nullptr;
  int out_fd = -1;
  int err_fd = -1;
  const std::vector<ResourceLimit>* limits = nullptr;
  const ConfinementPlan* confinement = nullptr;
  int error = 0;  // the child's errno when it could not become the program
};

// The kernel's own sigaction record, for resetting handlers with a raw call.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};

// The command's child, between clone and exec. It shares the supervisor's
// memory while the supervisor sleeps, so it makes only raw system calls
// (no library state, no interposed wrappers) and reports a failure through
// `launch.error`.
int BecomeCommand(void* arg) {
  auto& launch = *static_cast<CommandLaunch*>(arg);
  auto fail = [&](long rc) {
    if (rc >= 0) return false;
    launch.error = errno;
    return true;
  };
  KernelSigaction dfl{SIG_DFL, 0, nullptr, 0};
  for (int sig = 1; sig < 65; ++sig) {
    ::syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof(uint64_t));
  }
  uint64_t none = 0;
  if (fail(::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none))) ::_exit(127);
  if (fail(::syscall(SYS_setsid))) ::_exit(127);
  long null_fd = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY);
  if (fail(null_fd)) ::_exit(127);
  if (null_fd != 0 && fail(::syscall(SYS_dup3, null_fd, 0, 0))) ::_exit(127);
  if (fail(::syscall(SYS_dup3, launch.out_fd, 1, 0))) ::_exit(127);
  if (fail(::syscall(SYS_dup3, launch.err_fd, 2, 0))) ::_exit(127);
  for (const auto& limit : *launch.limits) {
    struct rlimit64 value {
      limit.soft, limit.hard
    };
    if (fail(::syscall(SYS_prlimit64, 0, limit.resource, &value, nullptr))) ::_exit(127);
  }
  if (fail(ApplyConfinement(*launch.confinement))) ::_exit(127);
  // Nothing of ours past 0, 1 and 2: not our sockets, not our files.
  if (fail(::syscall(SYS_close_range, 3u, ~0u, 0u))) ::_exit(127);
  ::syscall(SYS_execve, launch.path, launch.argv, launch.envp);
  launch.error = errno;
  ::_exit(127);
}

std::vector<char*> CStrings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

extern "C" char** environ;

Result<pid_t> StartCommand(const ProcessOptions& options, const ConfinementPlan& confinement,
                           int out_fd, int err_fd) {
  auto argv = CStrings(options.argv);
  std::vector<char*> envp;
  if (options.env) envp = CStrings(*options.env);
  CommandLaunch launch;
  launch.path = argv[0];
  launch.argv = argv.data();
  launch.envp = options.env ? envp.data() : environ;
  launch.out_fd = out_fd;
  launch.err_fd = err_fd;
  launch.limits = &options.limits;
  launch.confinement = &confinement;
  CloneStack stack(size_t{64} * 1024);
  if (!stack.top()) return Fail("starting " + options.argv[0] + ": " + ErrnoText(errno));
  pid_t pid = CloneSharingMemory(BecomeCommand, stack.top(), &launch);
  if (pid < 0) return Fail("starting " + options.argv[0] + ": " + ErrnoText(errno));
  if (launch.error != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Fail("starting " + options.argv[0] + ": " + ErrnoText(launch.error));
  }
  return pid;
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

// The whole of a small file (under /proc), or nothing when it cannot be opened.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::string text;
  Fd fd(raw::Open(path.c_str(), O_RDONLY));
  if (!fd) return std::nullopt;
  std::array<char, 4096> buf;
  for (long n; (n = raw::Read(fd.get(), buf.data(), buf.size())) > 0;) {
    text.append(buf.data(), static_cast<size_t>(n));
  }
  return text;
}

std::vector<pid_t> ParsePids(std::string_view text) {
  std::vector<pid_t> pids;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    pid_t pid = 0;
    auto [next, ec] = std::from_chars(at, end, pid);
    if (ec == std::errc{}) pids.push_back(pid);
    at = next == at ? at + 1 : next;
  }
  return pids;
}

// The parent pid in the text of /proc/PID/stat (the field after the state).
pid_t ParentInStat(std::string_view stat) {
  auto close = stat.rfind(')');
  if (close == std::string_view::npos || close + 4 > stat.size()) return 0;
  std::string_view rest = stat.substr(close + 4);  // past ") S "
  pid_t parent = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  return parent;
}

// Kernels without the children file: every process whose stat names us.
std::vector<pid_t> ChildrenFromStats(pid_t self) {
  std::vector<pid_t> pids;
  Fd dir(raw::Open("/proc", O_RDONLY | O_DIRECTORY));
  if (!dir) return pids;
  alignas(8) std::array<char, 16384> buf;
  for (long n; (n = raw::GetDents(dir.get(), buf.data(), buf.size())) > 0;) {
    for (long at = 0; at < n;) {
      auto* entry = reinterpret_cast<const dirent64*>(buf.data() + at);
      at += entry->d_reclen;
      std::string_view name = entry->d_name;
      pid_t pid = 0;
      if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
      if (ParentInStat(ReadSmallFile("/proc/" + std::string(name) + "/stat").value_or("")) ==
          self) {
        pids.push_back(pid);
      }
    }
  }
  return pids;
}

// The processes whose parent is this one: the command while it lives, and
// every descendant orphaned since (a subreaper adopts them all).
std::vector<pid_t> OwnChildren() {
  pid_t self = ::getpid();
  std::string path =
      "/proc/" + std::to_string(self) + "/task/" + std::to_string(self) + "/children";
  auto list = ReadSmallFile(path);
  if (!list) return ChildrenFromStats(self);
  return ParsePids(*list);
}

// The command and what it started, watched by the supervisor.
class Supervision {
 public:
  Supervision(pid_t pid, Fd out, Fd err, int wake_fd)
      : pid_(pid), out_(std::move(out)), err_(std::move(err)), wake_fd_(wake_fd) {
    pidfd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // The client's own end: if it dies, nobody else would stop the command.
    client_.reset(static_cast<int>(::syscall(SYS_pidfd_open, ::getppid(), 0)));
  }
  Supervision(const Supervision&) = delete;
  Supervision& operator=(const Supervision&) = delete;
  // Nothing the command started outlives the run, whichever way it ended.
  ~Supervision() { KillEverything(); }

  ProcessResult Watch(const Context& ctx, const ProcessOptions& options);

 private:
  void ReapCommand(bool block);
  bool ReadInto(Fd& fd, CapturedOutput& sink, size_t keep);
  void KillEverything();
  void DrainOutput(ProcessResult& result, size_t keep);

  pid_t pid_;
  Fd out_;
  Fd err_;
  int wake_fd_;
  Fd pidfd_;
  Fd client_;
  bool swept_ = false;
  bool reaped_ = false;
  int status_ = 0;
};

void Supervision::ReapCommand(bool block) {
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

// The command's group first (the usual case, one call), then every process
// adopted by us, again and again: a killed parent hands its own children to
// us, so the sweep ends only when we have no child left at all.
void Supervision::KillEverything() {
  if (swept_) return;
  swept_ = true;
  if (!reaped_) ::kill(-pid_, SIGKILL);
  // Reaping what is already dead first spares the usual run (a command
  // that left nothing behind) the look at the children list.
  bool kill_first = false;
  for (;;) {
    if (kill_first) {
      for (pid_t pid : OwnChildren()) ::kill(pid, SIGKILL);
    }
    int status = 0;
    pid_t got = ::waitpid(-1, &status, __WALL | (kill_first ? 0 : WNOHANG));
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // no child left: nothing the command started remains
    }
    // A live child (nothing to reap yet) or one reaped: kill what is left.
    kill_first = true;
    if (got == pid_ && !reaped_) {
      reaped_ = true;
      status_ = status;
    }
  }
}

// Reads what is there; false (and the descriptor closed) at end of file.
bool Supervision::ReadInto(Fd& fd, CapturedOutput& sink, size_t keep) {
  std::array<char, size_t{64} * 1024> buf;
  long n = raw::Read(fd.get(), buf.data(), buf.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    fd.reset();
    return false;
  }
  Append(sink, buf.data(), static_cast<size_t>(n), keep);
  return true;
}

// Once every writer is gone the pipes hold at most what they buffered.
void Supervision::DrainOutput(ProcessResult& result, size_t keep) {
  while (out_ && ReadInto(out_, result.out, keep)) {
  }
  while (err_ && ReadInto(err_, result.err, keep)) {
  }
}

ProcessResult Supervision::Watch(const Context& ctx, const ProcessOptions& options) {
  ProcessResult result;
  for (;;) {
    if (reaped_) break;
    if (ctx.Done()) {
      KillEverything();
      result.end = ctx.Err().IsCanceled() ? ProcessEnd::kCanceled : ProcessEnd::kDeadline;
      return result;
    }
    std::array<pollfd, 5> fds{};
    auto watch = [](int fd) { return pollfd{fd, POLLIN, 0}; };
    fds[0] = watch(out_ ? out_.get() : -1);
    fds[1] = watch(err_ ? err_.get() : -1);
    fds[2] = watch(wake_fd_);
    fds[3] = watch(pidfd_ ? pidfd_.get() : -1);
    fds[4] = watch(client_ ? client_.get() : -1);
    int timeout = PollTimeoutMs(ctx);
    // Without a pidfd, look at the command now and then.
    if (!pidfd_ && (timeout < 0 || timeout > 20)) timeout = 20;
    int ready = static_cast<int>(raw::Poll(fds.data(), fds.size(), timeout));
    if (ready < 0 && errno != EINTR) break;
    if (fds[4].revents) {
      // The client is gone, perhaps with a lock of its memory held: from
      // here on only raw system calls, and no output kept.
      KillEverything();
      if (!options.folder_to_remove_on_client_death.empty()) {
        RemoveTreeWithoutAllocating(options.folder_to_remove_on_client_death.c_str());
      }
      result.end = ProcessEnd::kCanceled;
      return result;
    }
    if (fds[0].revents) ReadInto(out_, result.out, options.keep_bytes);
    if (fds[1].revents) ReadInto(err_, result.err, options.keep_bytes);
    if (fds[3].revents || !pidfd_) ReapCommand(false);
    if (options.kill_after_bytes > 0 &&
        result.out.total + result.err.total > options.kill_after_bytes) {
      KillEverything();
      result.end = ProcessEnd::kFlood;
      return result;
    }
  }
  // The command has ended: what it left running goes now, so that nothing
  // holds the pipes open past it, then the rest of its output is read.
  KillEverything();
  DrainOutput(result, options.keep_bytes);
  if (WIFEXITED(status_)) {
    result.end = ProcessEnd::kExited;
    result.exit_code = WEXITSTATUS(status_);
  } else {
    result.end = ProcessEnd::kSignaled;
    result.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  }
  return result;
}

Result<ProcessResult> Supervise(const SupervisedRun& run) {
  const ProcessOptions& options = *run.options;
  const bool read_layer = options.confinement && options.confinement->reads;
  CloseInheritedDescriptors(run.wake_fd, read_layer ? options.confinement->reads->fd() : -1);
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    return Fail("becoming the command's subreaper: " + ErrnoText(errno));
  }
  auto out = MakePipe();
  if (!out) return Fail(out.error());
  Result<Pipe> err = Pipe{};
  if (!options.merge_output) {
    err = MakePipe();
    if (!err) return Fail(err.error());
  }
  int err_write = options.merge_output ? out->write.get() : err->write.get();
  // Made here, where allocating is allowed, so the command's child only
  // hands the finished ruleset to the kernel.
  ConfinementPlan confinement;
  if (options.confinement) {
    auto plan = PrepareConfinement(*options.confinement);
    if (!plan) return Fail(plan.error());
    confinement = std::move(*plan);
  }
  auto pid = StartCommand(options, confinement, out->write.get(), err_write);
  confinement.writes.reset();
  if (!pid) return Fail(pid.error());
  out->write.reset();
  err->write.reset();
  Supervision supervision(*pid, std::move(out->read), std::move(err->read), run.wake_fd);
  return supervision.Watch(*run.ctx, options);
}

}  // namespace

namespace {

// A clone child that execs or exits never unwinds its frames, so under
// AddressSanitizer the shadow of its stack keeps their scope markers; a later
// mapping at the same address would then report its own frames as used out
// of scope. Every mapping starts and ends clean.
void ForgetStackMarkers([[maybe_unused]] void* base, [[maybe_unused]] size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  __asan_unpoison_memory_region(base, size);
#endif
}

}  // namespace

CloneStack::CloneStack(size_t size) {
  const size_t guard = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  void* p = ::mmap(nullptr, size + guard, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return;
  if (::mprotect(p, guard, PROT_NONE) != 0) {
    ::munmap(p, size + guard);
    return;
  }
  base_ = static_cast<char*>(p) + guard;
  size_ = size;
  ForgetStackMarkers(base_, size_);
}

CloneStack::~CloneStack() {
  if (!base_) return;
  const size_t guard = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  ForgetStackMarkers(base_, size_);
  ::munmap(base_ - guard, size_ + guard);
}

int CloneSharingMemory(int (*fn)(void*), char* stack_top, void* arg) {
  using CloneFn = int (*)(int (*)(void*), void*, int, void*, ...);
  CloneFn clone_fn = ::clone;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's own clone treats a child sharing memory as a fork and
  // marks the parent's runtime state (shared with it) as forked; the C
  // library's clone runs the child as the thread it stands in for.
  if (void* real = ::dlvsym(RTLD_NEXT, "clone", "GLIBC_2.2.5")) {
    clone_fn = reinterpret_cast<CloneFn>(real);
  }
#endif
  return clone_fn(fn, stack_top, CLONE_VM | CLONE_VFORK | SIGCHLD, arg);
}

int SuperviseRun(void* arg) {
  auto& run = *static_cast<SupervisedRun*>(arg);
  try {
    run.result = Supervise(run);
  } catch (const std::exception& e) {
    run.result = Fail(std::string("supervising the command: ") + e.what());
  }
  return 0;
}

}  // namespace dozurazi::core::process_detail
