#include "cli/ask/piped_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/cmdline/output.h"
#include "core/unicode_text.h"

namespace dozurazi::cli {
namespace {

// Reads until the end of input or until `max` bytes are in `out`.
core::Status ReadUpTo(int fd, size_t max, std::string& out) {
  char buffer[65536];
  while (out.size() < max) {
    size_t want = std::min(sizeof buffer, max - out.size());
    ssize_t n = ::read(fd, buffer, want);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Fail(std::strerror(errno));
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

core::Result<std::string> readPipedStdin(const Io& io, size_t limit) {
  if (io.stdin_tty) return std::string();
  std::string text;
  // One byte past the limit tells a cut input from one that fits exactly.
  if (core::Status read = ReadUpTo(io.stdin_fd, limit + 1, text); !read) {
    return core::Fail(core::Wrap("reading stdin", read.error()));
  }
  if (text.size() > limit) {
    Write(io.err, "[warning: stdin truncated to " + std::to_string(limit) + " bytes]\n");
    text.resize(limit);
  }
  return std::string(core::TrimSpace(text));
}

}  // namespace dozurazi::cli
