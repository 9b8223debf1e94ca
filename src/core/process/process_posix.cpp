#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/process/process.h"
#include "core/process/process_fd.h"
#include "core/process/process_supervisor.h"
#include "core/unique_fd.h"

namespace dozurazi::core {
namespace {

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// Every signal blocked in this thread while the supervisor is created, so
// no handler of the client ever runs inside it; restored on every way out.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

Result<ProcessResult> RunProcess(const Context& ctx, const ProcessOptions& options) {
  if (options.argv.empty()) return Fail("no program to run");
  if (ctx.Done()) return Fail(ctx.Err());
  // The caller's own wake-up descriptor: unlike the supervisor's it is made
  // and closed through the C library (UniqueFd), so a sanitizer that tracks
  // descriptors sees both ends of its life (a close it missed would make the
  // next descriptor with the same number look like a race).
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return Fail("creating event descriptor: " + ErrnoText(errno));
  auto on_done = ctx.OnDone([fd = wake.get()] {
    uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(fd, &one, sizeof one);
  });

  process_detail::SupervisedRun run;
  run.ctx = &ctx;
  run.options = &options;
  run.wake_fd = wake.get();
  // Room for the supervisor's read buffer and ordinary C++ frames.
  process_detail::CloneStack stack(size_t{1} << 20);
  if (!stack.top()) return Fail("starting supervisor: " + ErrnoText(errno));
  pid_t supervisor = -1;
  int clone_error = 0;
  {
    AllSignalsBlocked blocked;
    // Returns once the supervisor has exited: the run is over by then.
    supervisor =
        process_detail::CloneSharingMemory(process_detail::SuperviseRun, stack.top(), &run);
    clone_error = errno;
  }
  if (supervisor < 0) return Fail("starting supervisor: " + ErrnoText(clone_error));
  while (::waitpid(supervisor, nullptr, 0) < 0 && errno == EINTR) {
  }
  return std::move(run.result);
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

}  // namespace dozurazi::core
