// The pieces of `chat ask` that need no service: the message, the piped
// input's cut and the neutralising of service text for terminals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "cli/ask/chat_ask_message.h"
#include "cli/ask/piped_input.h"
#include "cli/ask/reply_buffer.h"
#include "cli/ask/terminal_text.h"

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
      {"CRLF line end", "a\r\nb", "a\r\nb"},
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

TEST(StreamedText, CrlfSplitBetweenPiecesIsStillALineEnd) {
  const std::string r = "\xEF\xBF\xBD";
  StreamedText terminal(true);
  EXPECT_EQ(terminal.Next("one\r"), "one");
  EXPECT_EQ(terminal.Next("\ntwo\r"), "\r\ntwo");
  EXPECT_EQ(terminal.Next("three"), r + "three");  // that CR was a lone one
  EXPECT_EQ(terminal.Next("\x1b[2J"), r + "[2J");
  StreamedText pipe_end(false);
  EXPECT_EQ(pipe_end.Next("one\r"), "one\r");
  EXPECT_EQ(pipe_end.Next("\x1b"), "\x1b");
}

TEST(ReplyBuffer, KeepsUpToItsLimitAndCutsOnACharacterBoundary) {
  ReplyBuffer buffer(10);
  buffer.Append("12345");
  buffer.Append("678");
  EXPECT_FALSE(buffer.Cut());
  buffer.Append("9日x");  // 日 is three bytes and would end past the limit
  EXPECT_TRUE(buffer.Cut());
  EXPECT_EQ(buffer.Text(), "123456789");
  buffer.Append("more");
  EXPECT_EQ(buffer.Text(), "123456789");

  ReplyBuffer exact(4);
  exact.Append("abcd");
  EXPECT_FALSE(exact.Cut());
  exact.Append("");
  EXPECT_FALSE(exact.Cut());
  exact.Append("e");
  EXPECT_TRUE(exact.Cut());
  EXPECT_EQ(exact.Text(), "abcd");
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
