#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "tui/runtime/terminal.h"

namespace dozurazi::tui {
namespace {

bool Echoes(int fd) {
  termios modes{};
  EXPECT_EQ(tcgetattr(fd, &modes), 0);
  return (modes.c_lflag & ECHO) != 0;
}

// The echo-off of a secret prompt and the restore paths a signal handler
// takes (the emergency restore on the way out, the re-hide after a stop).
TEST(EchoOffTest, HidesRestoresOnEveryPathAndReappliesAfterAStop) {
  int leader = -1;
  int follower = -1;
  ASSERT_EQ(openpty(&leader, &follower, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(Echoes(follower));
  {
    EchoOff echo_off(follower);
    ASSERT_EQ(echo_off.error(), 0);
    ASSERT_EQ(echo_off.Hide(), 0);
    EXPECT_FALSE(Echoes(follower));
    termios modes{};
    ASSERT_EQ(tcgetattr(follower, &modes), 0);
    EXPECT_NE(modes.c_lflag & ICANON, 0u);  // still a line to edit
    EXPECT_NE(modes.c_lflag & ISIG, 0u);    // Ctrl+C still interrupts

    EmergencyRestoreTerminal();  // a stop signal shows the echo again
    EXPECT_TRUE(Echoes(follower));
    ReapplyEchoOff();  // and hides it once the process continues
    EXPECT_FALSE(Echoes(follower));
  }
  EXPECT_TRUE(Echoes(follower));
  // Nothing is left for a later emergency to change.
  termios echo_on{};
  ASSERT_EQ(tcgetattr(follower, &echo_on), 0);
  echo_on.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(follower, TCSANOW, &echo_on), 0);
  EmergencyRestoreTerminal();
  ReapplyEchoOff();
  EXPECT_FALSE(Echoes(follower));
  close(leader);
  close(follower);
}

TEST(EchoOffTest, NotATerminalIsAnError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EchoOff echo_off(fds[0]);
  EXPECT_NE(echo_off.error(), 0);
  EXPECT_NE(echo_off.Hide(), 0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace dozurazi::tui
