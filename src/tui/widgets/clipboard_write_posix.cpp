#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/process/process.h"
#include "core/unique_fd.h"
#include "tui/widgets/clipboard_write.h"

extern char** environ;

namespace dozurazi::tui {
namespace {

struct CopyTool {
  const char* program;
  std::vector<std::string> args;
  bool wayland_only;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Waits for the tool's own process (a selection-serving child it forks
// lives on); one that neither finishes nor forks in time is ended.
bool Reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

// Runs the tool with `text` on its standard input and its output discarded,
// in a process group of its own so that keys meant for the chat never reach it.
bool RunCopyTool(const std::string& path, const std::vector<std::string>& args,
                 std::string_view text, std::chrono::milliseconds timeout) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  core::UniqueFd read_end(in[0]);
  core::UniqueFd write_end(in[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, read_end.get(), 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<std::string> argv_text = {path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  read_end.reset();
  if (spawned != 0) return false;
  // A tool that dies early must not end us by SIGPIPE: the write just
  // fails. Blocked on this thread only, and a signal it raised is taken.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const bool written = WriteAll(write_end.get(), text);
  if (!written) {
    const timespec none = {0, 0};
    (void)sigtimedwait(&pipe_signal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  write_end.reset();  // the tool reads to the end
  return Reap(pid, timeout) && written;
}

}  // namespace

core::Status CopyWithTool(std::string_view text, std::chrono::milliseconds timeout) {
  static const CopyTool kTools[] = {
      {"wl-copy", {}, true},
      {"xclip", {"-selection", "clipboard", "-in"}, false},
      {"xsel", {"--clipboard", "--input"}, false},
  };
  const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  for (const CopyTool& tool : kTools) {
    if (tool.wayland_only && !wayland) continue;
    auto path = core::LookPath(tool.program);
    if (!path) continue;
    if (RunCopyTool(*path, tool.args, text, timeout)) return {};
    return core::Fail(std::string("copying to the clipboard: ") + tool.program + " failed");
  }
  return core::Fail("no clipboard tool found", core::ErrorKind::kNotFound);
}

}  // namespace dozurazi::tui
