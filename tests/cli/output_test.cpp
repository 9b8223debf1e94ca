// The output layer every command and the error reporter write through: the
// same bytes to a terminal and to a pipe, and what becomes of them.
#include "cli/cmdline/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace dozurazi::cli {
namespace {

// A stream to write through and the far end to read what arrived.
class Endpoint {
 public:
  explicit Endpoint(bool terminal) {
    int write_fd = -1;
    if (terminal) {
      if (openpty(&read_fd_, &write_fd, nullptr, nullptr, nullptr) != 0) return;
      // Raw, so the line discipline adds no CR of its own to each LF.
      termios mode{};
      tcgetattr(write_fd, &mode);
      cfmakeraw(&mode);
      tcsetattr(write_fd, TCSANOW, &mode);
    } else {
      int fds[2];
      if (pipe(fds) != 0) return;
      read_fd_ = fds[0];
      write_fd = fds[1];
    }
    stream_ = fdopen(write_fd, "w");
  }
  ~Endpoint() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (read_fd_ >= 0) close(read_fd_);
  }
  std::FILE* stream() const { return stream_; }

  std::string Arrived() {
    std::fflush(stream_);
    std::string out;
    pollfd fd{read_fd_, POLLIN, 0};
    while (poll(&fd, 1, 20) > 0) {
      char buffer[4096];
      ssize_t n = read(read_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int read_fd_ = -1;
  std::FILE* stream_ = nullptr;
};

TEST(OutputLayer, ControlCharactersOnATerminalAndInAPipe) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string text;
    std::string on_terminal;
  } cases[] = {
      {"plain text, tab and UTF-8", "ok\tü 日本\n", "ok\tü 日本\n"},
      {"CRLF line ends", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"a lone CR", "secret\rshown\n", "secret" + r + "shown\n"},
      {"CR CR LF: only the last CR ends the line", "a\r\r\n", "a" + r + "\r\n"},
      {"CR at the very end", "a\r", "a" + r},
      {"CSI colour", "\x1b[31mred", r + "[31mred"},
      {"OSC title ended by BEL", "\x1b]0;owned\x07", r + "]0;owned" + r},
      {"OSC 8 hyperlink", "\x1b]8;;https://evil\x1b\\click",
       r + "]8;;https://evil" + r + "\\click"},
      {"BEL alone", "ding\x07", "ding" + r},
      {"C1 CSI",
       "\xC2\x9B"
       "2J",
       r + "2J"},
      {"DEL and backspace",
       "a\x7f"
       "b\x08",
       "a" + r + "b" + r},
      {"invalid bytes", "x\xff\xfey", "x" + r + "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Endpoint terminal(true), pipe_end(false);
    ASSERT_NE(terminal.stream(), nullptr);
    ASSERT_NE(pipe_end.stream(), nullptr);
    EXPECT_TRUE(Write(terminal.stream(), c.text));
    EXPECT_TRUE(Write(pipe_end.stream(), c.text));
    EXPECT_EQ(terminal.Arrived(), c.on_terminal);
    EXPECT_EQ(pipe_end.Arrived(), c.text);  // byte for byte
  }
  // Our own style sequences pass where they are meant to.
  Endpoint terminal(true);
  EXPECT_TRUE(WriteStyled(terminal.stream(), "\x1b[1mbold\x1b[0m"));
  EXPECT_EQ(terminal.Arrived(), "\x1b[1mbold\x1b[0m");
}

TEST(OutputLayer, RemembersTheFirstFailureOfEachStream) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  ForgetWriteFailure(full);
  Write(full, "lost");
  EXPECT_FALSE(Flush(full));
  EXPECT_EQ(WriteFailure(full), ENOSPC);
  ForgetWriteFailure(full);
  EXPECT_EQ(WriteFailure(full), 0);
  std::fclose(full);

  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  std::FILE* closed = fdopen(fds[1], "w");
  ForgetWriteFailure(closed);
  Write(closed, "nobody reads this");
  EXPECT_FALSE(Flush(closed));
  EXPECT_EQ(WriteFailure(closed), EPIPE);
  ForgetWriteFailure(closed);
  std::fclose(closed);
}

}  // namespace
}  // namespace dozurazi::cli
