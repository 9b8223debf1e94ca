#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "cli/start_up.h"
#include "core/unique_fd.h"

namespace dozurazi::cli {
namespace {

// A standard stream the caller closed (`dozurazi ... >&-`) is reopened on
// /dev/null: otherwise the next file the program opens, such as a settings or
// credentials file, would take its number and receive the program's output.
void ReopenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    core::UniqueFd opened(open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY));
    if (opened.get() == fd) {
      opened.release();  // it took the stream's number: it is the stream now
      continue;
    }
    if (opened) dup2(opened.get(), fd);
  }
}

}  // namespace

std::optional<int> PrepareProcess() {
  // A reader that closes the pipe early (`dozurazi ... | head -1`) must end
  // the program quietly, not kill it with a signal.
  std::signal(SIGPIPE, SIG_IGN);
  ReopenClosedStandardStreams();
  return std::nullopt;
}

bool IsReaderGone(std::FILE*, int error) {
  return error == EPIPE;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace dozurazi::cli
