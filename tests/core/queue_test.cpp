#include "core/queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace dozurazi::core {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, KeepsOrderAndDrainsAfterClose) {
  BoundedQueue<int> q(3);
  auto bg = Context::Background();
  EXPECT_TRUE(q.Push(bg, 1));
  EXPECT_TRUE(q.Push(bg, 2));
  q.Close();
  EXPECT_FALSE(q.Push(bg, 3));
  EXPECT_EQ(q.Pop(bg), 1);
  EXPECT_EQ(q.Pop(bg), 2);
  EXPECT_EQ(q.Pop(bg), std::nullopt);
}

TEST(BoundedQueue, TryPushRefusesWhenFull) {
  BoundedQueue<int> q(1);
  EXPECT_TRUE(q.TryPush(1));
  EXPECT_FALSE(q.TryPush(2));
  EXPECT_EQ(q.TryPop(), 1);
  EXPECT_EQ(q.TryPop(), std::nullopt);
}

TEST(BoundedQueue, BlockedPushWakesOnCancel) {
  BoundedQueue<int> q(1);
  auto [ctx, cancel] = WithCancel(Context::Background());
  ASSERT_TRUE(q.Push(ctx, 1));
  std::thread t([&, c = ctx] { EXPECT_FALSE(q.Push(c, 2)); });
  std::this_thread::sleep_for(20ms);
  cancel();
  t.join();
}

TEST(BoundedQueue, BlockedPopWakesOnDeadlineAndOnProducer) {
  BoundedQueue<int> q(1);
  auto [ctx, cancel] = WithTimeout(Context::Background(), 20ms);
  EXPECT_EQ(q.Pop(ctx), std::nullopt);

  std::thread producer([&] {
    std::this_thread::sleep_for(10ms);
    q.TryPush(7);
  });
  EXPECT_EQ(q.Pop(Context::Background()), 7);
  producer.join();
}

}  // namespace
}  // namespace dozurazi::core
