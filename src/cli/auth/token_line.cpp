#include "cli/auth/token_line.h"

#include <unistd.h>

#include <cerrno>

namespace dozurazi::cli {
namespace {

std::string WithoutTrailingCR(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string ReadPipedLine(int fd, size_t limit) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    if (size_t end = buffer.find('\n'); end != std::string::npos) {
      buffer.resize(end);
      break;
    }
    // Room for the carriage return of a line of exactly `limit` bytes.
    if (buffer.size() > limit + 1) return "";
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "";
    if (n == 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  std::string line = WithoutTrailingCR(std::move(buffer));
  return line.size() > limit ? "" : line;
}

}  // namespace dozurazi::cli
