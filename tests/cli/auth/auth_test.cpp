// The token mask of `auth status` and the piped token line of `auth login`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "cli/auth/auth_mask.h"
#include "cli/auth/token_line.h"

namespace dozurazi::cli {
namespace {

TEST(MaskTokenTest, ShowsOnlyTheEndsTheLengthAllows) {
  const std::string t78 = "vxl_0123456789ab" + std::string(54, 'm') + "ZYXWVUTS";
  struct Case {
    std::string token;
    std::string masked;
  } cases[] = {
      {t78, "vxl_01234567...ZYXWVUTS"},
      {"abcdefghijklmnopqrstu", "abcdefghijkl...nopqrstu"},  // 21 bytes
      {"abcdefghijklmnopqrst", "abcd..."},                   // 20 bytes
      {"abcd", "abcd..."},
      {"abc", "***"},
      {"a", "***"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskToken(c.token), c.masked) << c.token.size();
}

// Feeds `input` through a pipe from another thread (it may exceed the pipe's
// buffer) and reads the first line from the other end.
std::string ReadLineFrom(const std::string& input, size_t limit) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    (void)!write(fds[1], input.data(), input.size());
    close(fds[1]);
  });
  std::string line = ReadPipedLine(fds[0], limit);
  close(fds[0]);  // a writer still blocked on a long input gets EPIPE
  writer.join();
  return line;
}

TEST(ReadPipedLineTest, FirstLineWithoutItsLineEnd) {
  constexpr size_t kLimit = 8;
  struct Case {
    std::string input;
    std::string line;
  } cases[] = {
      {"token\nsecond line\n", "token"},
      {"token\r\n", "token"},
      {"token", "token"},  // last line without a line end
      {"tok\ren\n", "tok\ren"},
      {"", ""},
      {"\nlater\n", ""},
      {"12345678\r\n", "12345678"},  // exactly the limit
      {"123456789\n", ""},           // one byte over
      {std::string(100000, 'x') + "\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLineFrom(c.input, kLimit), c.line) << c.input.substr(0, 20);
  }
}

TEST(ReadPipedLineTest, DefaultLimitIs64KiB) {
  const std::string at_limit(kMaxTokenLineBytes, 'x');
  EXPECT_EQ(ReadLineFrom(at_limit + "\n", kMaxTokenLineBytes), at_limit);
  EXPECT_EQ(ReadLineFrom(at_limit + "x", kMaxTokenLineBytes), "");
}

}  // namespace
}  // namespace dozurazi::cli
