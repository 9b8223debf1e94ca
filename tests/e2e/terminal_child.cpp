#include "terminal_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace dozurazi::e2e {
namespace {

using Clock = std::chrono::steady_clock;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TerminalRun RunInSession(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         bool terminal, const std::vector<std::string>& answers,
                         const std::string& prompt, std::chrono::milliseconds limit) {
  signal(SIGPIPE, SIG_IGN);
  TerminalRun run;
  int master = -1, slave = -1;
  if (terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  auto started = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    setsid();
    if (slave >= 0) {
      ioctl(slave, TIOCSCTTY, 0);
      close(slave);
      close(master);
    }
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (slave >= 0) close(slave);
  close(out[1]);
  close(err[1]);
  int fds[3] = {out[0], err[0], master};
  std::string* sinks[3] = {&run.result.out, &run.result.err, &run.terminal};
  size_t typed = 0;
  bool killed = false;
  while (fds[0] >= 0 || fds[1] >= 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(started + limit - Clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd polled[3];
    for (int i = 0; i < 3; ++i) polled[i] = {fds[i], POLLIN, 0};
    if (poll(polled, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 3; ++i) {
      if (fds[i] < 0 || polled[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (i == 2) {
        // No one has the terminal open yet (or any more): closing it would
        // hang it up under the child, so wait a moment and read again.
        usleep(5000);
      } else if (n == 0 || errno != EINTR) {
        close(fds[i]);
        fds[i] = -1;
      }
    }
    if (master >= 0 && typed < answers.size() && Count(run.terminal, prompt) > typed) {
      std::string line = answers[typed++] + "\n";
      (void)!write(master, line.data(), line.size());
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (master >= 0) close(master);
  fds[2] = -1;
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  run.result.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace dozurazi::e2e
