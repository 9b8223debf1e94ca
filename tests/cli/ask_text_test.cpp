// The pieces of `chat ask` that need no service: the message, the piped
// input's cut and the neutralising of service text for terminals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "cli/chat_ask_message.h"
#include "cli/piped_input.h"
#include "cli/terminal_text.h"

namespace dozurazi::cli {
namespace {

TEST(NeutralizeControls, ReplacesEveryControlButLineFeedAndTab) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain text and UTF-8", "ok ü 日本\tx\n", "ok ü 日本\tx\n"},
      {"CSI colour", "\x1b[31mred", r + "[31mred"},
      {"OSC title with BEL", "\x1b]0;t\x07", r + "]0;t" + r},
      {"carriage return, backspace, DEL", "a\rb\bc\x7f", "a" + r + "b" + r + "c" + r},
      {"NUL", std::string("a\0b", 3), "a" + r + "b"},
      {"C1 CSI as UTF-8",
       "\xC2\x9B"
       "31m",
       r + "31m"},
      {"U+00A0 is not a control", "\xC2\xA0", "\xC2\xA0"},
      {"a run of invalid bytes is one replacement",
       "a\x9b\xff\xfe"
       "b",
       "a" + r + "b"},
      {"a cut sequence", "x\xE6\x97", "x" + r},
  };
  for (const Case& c : cases) EXPECT_EQ(NeutralizeControls(c.in), c.out) << c.name;
  EXPECT_EQ(ForStream("\x1b[1m", false), "\x1b[1m");
}

TEST(BuildAskMessage, JoinsWordsAndPipedText) {
  EXPECT_EQ(BuildAskMessage({" why", "is", "it slow "}, ""), "why is it slow");
  EXPECT_EQ(BuildAskMessage({"why?"}, "log line"), "why?\n\nlog line");
  EXPECT_EQ(BuildAskMessage({}, "log line"), "log line");
  EXPECT_EQ(BuildAskMessage({" ", ""}, "log"), "log");
  EXPECT_EQ(BuildAskMessage({}, ""), "");
}

// Standard input from a pipe fed by a writer thread; warnings go to a file.
struct PipeRead {
  core::Result<std::string> text;
  std::string err;
};

PipeRead ReadThroughPipe(const std::string& input, size_t limit) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    (void)!write(fds[1], input.data(), input.size());
    close(fds[1]);
  });
  std::FILE* err = std::tmpfile();
  Io io;
  io.stdin_fd = fds[0];
  io.err = err;
  PipeRead out{readPipedStdin(io, limit), ""};
  writer.join();
  close(fds[0]);
  std::fflush(err);
  std::rewind(err);
  char buffer[256];
  size_t n = std::fread(buffer, 1, sizeof buffer, err);
  out.err.assign(buffer, n);
  std::fclose(err);
  return out;
}

TEST(ReadPipedStdin, KeepsUpToTheLimitAndWarnsOnlyWhenCut) {
  PipeRead exact = ReadThroughPipe(std::string(16, 'a'), 16);
  ASSERT_TRUE(exact.text);
  EXPECT_EQ(*exact.text, std::string(16, 'a'));
  EXPECT_EQ(exact.err, "");

  PipeRead cut = ReadThroughPipe(std::string(16, 'a') + "b", 16);
  ASSERT_TRUE(cut.text);
  EXPECT_EQ(*cut.text, std::string(16, 'a'));
  EXPECT_EQ(cut.err, "[warning: stdin truncated to 16 bytes]\n");

  // Trimmed after the cut: the white space the cut leaves at the end goes too.
  PipeRead trimmed = ReadThroughPipe("\n  log \n   tail", 10);
  ASSERT_TRUE(trimmed.text);
  EXPECT_EQ(*trimmed.text, "log");
}

TEST(ReadPipedStdin, TerminalIsNotRead) {
  Io io;
  io.stdin_tty = true;
  io.stdin_fd = -1;  // any read would fail
  auto text = readPipedStdin(io);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "");
}

TEST(ReadPipedStdin, ReadFailureIsWrapped) {
  Io io;
  io.stdin_fd = -1;
  auto text = readPipedStdin(io);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "reading stdin: Bad file descriptor");
}

}  // namespace
}  // namespace dozurazi::cli
