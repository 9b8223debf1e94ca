#include "client/event_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace dozurazi::client {
namespace {

using Kind = StreamItem::Kind;

// A body that hands out the given chunks, then ends or fails.
BodyReader Chunks(std::deque<std::string> chunks, std::optional<std::string> failure = {}) {
  auto left = std::make_shared<std::deque<std::string>>(std::move(chunks));
  return [left, failure](const core::Context&, std::string& out) -> core::Result<bool> {
    if (left->empty()) {
      if (failure) return core::Fail(*failure);
      return false;
    }
    out += left->front();
    left->pop_front();
    return true;
  };
}

std::vector<StreamItem> Drain(EventQueue& queue) {
  std::vector<StreamItem> items;
  for (;;) {
    StreamItem item = queue.Next(core::Context::Background());
    if (item.kind == Kind::kEnd) return items;
    items.push_back(std::move(item));
  }
}

std::string Describe(const std::vector<StreamItem>& items) {
  std::string out;
  for (const auto& item : items) {
    out += item.kind == Kind::kEvent ? item.event.Type : "error(" + item.error.message() + ")";
    out += ";";
  }
  return out;
}

TEST(ReadEventStream, BadDataCostsOneEventAndOnlyOneErrorWaits) {
  auto queue = std::make_shared<EventQueue>(100, 1);
  bool released = false;
  ReadEventStream(core::Context::Background(),
                  Chunks({"event: a\ndata: {}\n\nevent: b\ndata: [1]\n\nevent: c\nda",
                          "ta: nope\n\nevent: d\ndata: {\"x\":\"y\"}\n\n"}),
                  queue, [&] { released = true; });
  EXPECT_TRUE(released);
  auto items = Drain(*queue);
  ASSERT_EQ(items.size(), 3u) << Describe(items);
  EXPECT_EQ(items[0].event.Type, "a");
  EXPECT_EQ(items[1].kind, Kind::kError);
  EXPECT_TRUE(items[1].error.message().starts_with("parsing event data: "))
      << items[1].error.message();
  EXPECT_EQ(items[2].event.Type, "d");
  EXPECT_EQ(items[2].event.Text("x"), "y");
}

TEST(ReadEventStream, OverLongLineEndsTheStreamWithAnError) {
  auto queue = std::make_shared<EventQueue>(100, 1);
  EventPump pump(core::Context::Background(), queue, SseLimits{.line_bytes = 64});
  EXPECT_TRUE(pump.Feed("event: a\ndata: {}\n\nevent: b\ndata: \""));
  EXPECT_FALSE(pump.Feed(std::string(100, 'x')));
  queue->Close();
  EXPECT_EQ(Describe(Drain(*queue)), "a;error(reading SSE stream: line longer than 64 bytes);");
}

TEST(ReadEventStream, ReadFailureComesAfterTheEventsBeforeIt) {
  auto queue = std::make_shared<EventQueue>(100, 1);
  ReadEventStream(
      core::Context::Background(),
      Chunks({"event: a\ndata: {}\n\nevent: b\ndata: {}\n"}, "connection reset by peer"), queue,
      nullptr);
  EXPECT_EQ(Describe(Drain(*queue)), "a;error(reading SSE stream: connection reset by peer);");
}

TEST(ReadEventStream, EndedContextIsReportedAsAReadFailureBeforeReading) {
  auto [ctx, cancel] = core::WithCancel(core::Context::Background());
  cancel();
  auto queue = std::make_shared<EventQueue>(100, 1);
  ReadEventStream(ctx, Chunks({"event: a\ndata: {}\n\n"}), queue, nullptr);
  auto items = Drain(*queue);
  EXPECT_EQ(Describe(items), "error(reading SSE stream: context canceled);");
  EXPECT_TRUE(items[0].error.IsCanceled());
}

TEST(ReadEventStream, ReaderHeldBackByAFullQueueIsReleasedByCancellation) {
  std::string many;
  for (int i = 0; i < 10; ++i) many += "event: t\ndata: {}\n\n";
  auto queue = std::make_shared<EventQueue>(3, 1);
  auto [ctx, cancel] = core::WithCancel(core::Context::Background());
  std::atomic<bool> finished = false;
  std::thread reader([&, ctx = ctx] {
    ReadEventStream(ctx, Chunks({many}), queue, nullptr);
    finished = true;
  });
  while (queue->TryNext() == std::nullopt) std::this_thread::yield();  // reader is running
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(finished);  // waiting for room
  cancel();
  reader.join();
  // Nothing beyond the events already queued: cancellation while waiting adds no error.
  auto items = Drain(*queue);
  EXPECT_EQ(items.size(), 3u) << Describe(items);
}

TEST(EventQueue, NextGivesTheContextErrorWhenItEndsFirst) {
  EventQueue queue;
  auto [ctx, cancel] =
      core::WithTimeout(core::Context::Background(), std::chrono::milliseconds(10));
  StreamItem item = queue.Next(ctx);
  EXPECT_EQ(item.kind, Kind::kError);
  EXPECT_TRUE(item.error.IsDeadlineExceeded());
}

TEST(EventQueue, EventsQueuedBeforeTheEndComeFirstAndErrorsWaitForRoom) {
  EventQueue queue(100, 1);
  auto bg = core::Context::Background();
  ASSERT_TRUE(queue.PushEvent(bg, Event{"a", {}}));
  ASSERT_TRUE(queue.OfferError(core::Error("first")));
  EXPECT_FALSE(queue.OfferError(core::Error("dropped")));
  auto [ctx, cancel] = core::WithCancel(bg);
  cancel();
  EXPECT_FALSE(queue.PushError(ctx, core::Error("gives up once the context ended")));
  queue.Close();
  EXPECT_FALSE(queue.PushEvent(bg, Event{"late", {}}));
  EXPECT_EQ(Describe(Drain(queue)), "a;error(first);");
  EXPECT_EQ(queue.Next(bg).kind, Kind::kEnd);  // stays ended
}

// Batches larger than the room, pushed by a reader thread while the consumer
// takes items one at a time (waiting for each, or reading them in place and
// waiting only when none is there): every item arrives once, in order, with
// the end last, and the reader never has more than the capacity waiting.
TEST(EventQueue, BatchesArriveWholeAndInOrderWithinTheCapacity) {
  struct Case {
    size_t capacity;
    size_t batch;
    bool in_place = false;
  };
  for (Case c : {Case{1, 1}, Case{3, 10}, Case{100, 64}, Case{100, 250}, Case{1, 1, true},
                 Case{3, 10, true}, Case{100, 64, true}}) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", batch " << c.batch
                                    << (c.in_place ? ", in place" : ""));
    constexpr int kEvents = 2000;
    EventQueue queue(c.capacity, 1);
    std::atomic<size_t> pushed = 0;
    std::thread reader([&] {
      std::vector<StreamItem> batch;
      for (int i = 0; i < kEvents;) {
        for (size_t n = 0; n < c.batch && i < kEvents; ++n, ++i) {
          StreamItem& item = batch.emplace_back();
          item.kind = Kind::kEvent;
          item.event.Type = std::to_string(i);
        }
        size_t size = batch.size();
        ASSERT_EQ(queue.PushEvents(core::Context::Background(), batch), size);
        EXPECT_TRUE(batch.empty());
        pushed += size;
      }
      ASSERT_TRUE(queue.OfferError(core::Error("last")));
      queue.Close();
    });
    int next = 0;
    int64_t most_waiting = 0;
    for (;;) {
      StreamItem* waiting = c.in_place ? queue.TryNextInPlace() : nullptr;
      StreamItem item =
          waiting != nullptr ? std::move(*waiting) : queue.Next(core::Context::Background());
      if (item.kind != Kind::kEvent) {
        EXPECT_EQ(item.kind, Kind::kError);
        EXPECT_EQ(item.error.message(), "last");
        break;
      }
      ASSERT_EQ(item.event.Type, std::to_string(next));
      ++next;
      // Handed out: `next`; pushed and not yet handed out: never above the capacity.
      most_waiting = std::max(most_waiting, static_cast<int64_t>(pushed.load()) - next);
    }
    EXPECT_EQ(queue.Next(core::Context::Background()).kind, Kind::kEnd);
    ASSERT_NE(queue.TryNextInPlace(), nullptr);
    EXPECT_EQ(queue.TryNextInPlace()->kind, Kind::kEnd);  // ended, not merely empty
    reader.join();
    EXPECT_EQ(next, kEvents);
    EXPECT_LE(most_waiting, static_cast<int64_t>(c.capacity));
  }
}

}  // namespace
}  // namespace dozurazi::client
