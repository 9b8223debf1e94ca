#include "core/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace dozurazi::core {
namespace {

using namespace std::chrono_literals;

TEST(Context, BackgroundNeverEnds) {
  auto bg = Context::Background();
  EXPECT_FALSE(bg.Done());
  EXPECT_EQ(bg.Err().message(), "");
  EXPECT_FALSE(bg.Deadline());
}

TEST(Context, CancelEndsChildrenButNotParent) {
  auto [parent, cancel_parent] = WithCancel(Context::Background());
  auto [child, cancel_child] = WithCancel(parent);
  auto [grandchild, cancel_grandchild] = WithTimeout(child, 1h);
  cancel_child();
  EXPECT_FALSE(parent.Done());
  EXPECT_TRUE(child.Done());
  EXPECT_TRUE(grandchild.Done());
  EXPECT_EQ(grandchild.Err().message(), "context canceled");
  EXPECT_TRUE(grandchild.Err().IsCanceled());
}

TEST(Context, DeadlineExpiresAndWakesWaiters) {
  auto [ctx, cancel] = WithTimeout(Context::Background(), 30ms);
  std::atomic<bool> called = false;
  auto reg = ctx.OnDone([&] { called = true; });
  auto start = Clock::now();
  EXPECT_TRUE(ctx.WaitFor(10s));
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(ctx.Err().message(), "context deadline exceeded");
  // The timer thread ends the context; give it a moment to run the callback.
  for (int i = 0; i < 100 && !called; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(called);
}

TEST(Context, EveryDeadlineFiresWhateverOrderTheyAreSetIn) {
  // The timer sleeps until its earliest deadline: one set later but due
  // sooner must wake it, and ones due later must still fire after it.
  auto [far, c1] = WithTimeout(Context::Background(), 1h);
  auto [later, c2] = WithTimeout(Context::Background(), 80ms);
  auto [sooner, c3] = WithTimeout(Context::Background(), 20ms);
  auto [last, c4] = WithTimeout(Context::Background(), 120ms);
  EXPECT_TRUE(sooner.WaitFor(10s));
  EXPECT_TRUE(later.WaitFor(10s));
  EXPECT_TRUE(last.WaitFor(10s));
  EXPECT_FALSE(far.Done());
  EXPECT_EQ(last.Err().message(), "context deadline exceeded");
}

TEST(Context, ChildKeepsTheEarlierDeadline) {
  auto [parent, c1] = WithTimeout(Context::Background(), 1h);
  auto [shorter, c2] = WithTimeout(parent, 1s);
  auto [longer, c3] = WithTimeout(parent, 2h);
  EXPECT_LT(*shorter.Deadline(), *parent.Deadline());
  EXPECT_EQ(*longer.Deadline(), *parent.Deadline());
}

TEST(Context, ChildOfEndedParentIsEndedAtOnce) {
  auto [parent, cancel] = WithCancel(Context::Background());
  cancel();
  auto [child, c2] = WithCancel(parent);
  EXPECT_TRUE(child.Done());
  bool called = false;
  auto reg = child.OnDone([&] { called = true; });
  EXPECT_TRUE(called);
}

TEST(Context, DroppedRegistrationIsNotCalled) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  bool called = false;
  {
    auto reg = ctx.OnDone([&] { called = true; });
  }
  cancel();
  EXPECT_FALSE(called);
}

TEST(Context, ReleasingARegistrationWaitsForItsRunningCallback) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  std::atomic<bool> started = false, finished = false;
  auto reg = std::make_unique<Context::Registration>(ctx.OnDone([&] {
    started = true;
    std::this_thread::sleep_for(50ms);
    finished = true;
  }));
  std::thread canceller([&] { cancel(); });
  while (!started) std::this_thread::yield();
  reg.reset();  // must not return while the callback still runs
  EXPECT_TRUE(finished);
  canceller.join();
}

TEST(Context, DestroyingTheCancelFuncReleasesTheContext) {
  Context ctx = Context::Background();
  {
    auto [c, cancel] = WithCancel(Context::Background());
    ctx = c;
  }
  EXPECT_TRUE(ctx.Done());
}

}  // namespace
}  // namespace dozurazi::core
