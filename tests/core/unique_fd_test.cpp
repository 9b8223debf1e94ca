#include "core/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace dozurazi::core {
namespace {

bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFdTest, OwnsUntilMovedReleasedOrReset) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int read_end = ends[0];
  int write_end = ends[1];
  {
    UniqueFd reader(read_end);
    UniqueFd moved = std::move(reader);
    EXPECT_FALSE(reader);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.get(), read_end);

    UniqueFd writer(write_end);
    EXPECT_EQ(writer.release(), write_end);
    EXPECT_FALSE(writer);
  }
  EXPECT_FALSE(IsOpen(read_end));  // closed with its last owner
  EXPECT_TRUE(IsOpen(write_end));  // released: the caller's now

  UniqueFd writer(write_end);
  writer.reset();
  EXPECT_FALSE(IsOpen(write_end));
  EXPECT_TRUE(writer.Close());  // nothing held: nothing to fail
}

TEST(UniqueFdTest, CloseClosesAtOnceAndSaysSo) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer);
  EXPECT_FALSE(IsOpen(ends[1]));
  char byte = 0;
  EXPECT_EQ(read(reader.get(), &byte, 1), 0);  // the other end sees the end at once
}

}  // namespace
}  // namespace dozurazi::core
