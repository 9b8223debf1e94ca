#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dozurazi::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> CStrings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  for (const std::string& item : items) out.push_back(const_cast<char*>(item.c_str()));
  out.push_back(nullptr);
  return out;
}

// [0] is ours, [1] the child's.
bool MakeChannel(bool pty, int fds[2]) {
  if (pty) {
    int parent = -1, child = -1;
    if (openpty(&parent, &child, nullptr, nullptr, nullptr) != 0) return false;
    fcntl(parent, F_SETFD, FD_CLOEXEC);
    fcntl(child, F_SETFD, FD_CLOEXEC);
    fds[0] = parent;
    fds[1] = child;
    return true;
  }
  return pipe2(fds, O_CLOEXEC) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  signal(SIGPIPE, SIG_IGN);
  RunResult result;
  int in[2], out[2], err[2];
  if (!MakeChannel(options.stdin_on_pty, in) || !MakeChannel(options.stdout_on_pty, out) ||
      !MakeChannel(options.stderr_on_pty, err)) {
    return result;
  }
  // A stdin pipe runs towards the child: it gets the read end.
  if (!options.stdin_on_pty) std::swap(in[0], in[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[1], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> env = CStrings(options.env);
  auto started = Clock::now();
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(in[1]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  if (spawned != 0) {
    CloseFd(in[0]);
    CloseFd(out[0]);
    CloseFd(err[0]);
    return result;
  }

  size_t written = 0;
  if (options.stdin_on_pty) {
    // A terminal stays open; nothing is typed.
  } else if (options.stdin_text.empty()) {
    CloseFd(in[0]);
  } else {
    fcntl(in[0], F_SETFL, O_NONBLOCK);
  }
  auto deadline = started + options.limit;
  bool killed = false;
  while (out[0] >= 0 || err[0] >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {-1, POLLOUT, 0}};
    if (!options.stdin_on_pty && in[0] >= 0) fds[2].fd = in[0];
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t n =
          write(in[0], options.stdin_text.data() + written, options.stdin_text.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) written = options.stdin_text.size();
      if (written == options.stdin_text.size()) CloseFd(in[0]);
    }
    std::string* sinks[2] = {&result.out, &result.err};
    int* ends[2] = {&out[0], &err[0]};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(*ends[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(*ends[i]);  // a pty reports EIO once the child closed its side
      }
    }
    if (options.close_stdout_after_lines > 0 && out[0] >= 0 &&
        std::count(result.out.begin(), result.out.end(), '\n') >=
            options.close_stdout_after_lines) {
      CloseFd(out[0]);
    }
  }
  CloseFd(in[0]);
  CloseFd(out[0]);
  CloseFd(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  result.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace dozurazi::e2e
