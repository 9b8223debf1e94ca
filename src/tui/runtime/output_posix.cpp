#include <unistd.h>

#include <cerrno>

#include "tui/runtime/output.h"

namespace dozurazi::tui {

void FdOutput::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;  // the terminal is gone; nothing useful left to do with the frame
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace dozurazi::tui
