#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "client/event_queue.h"
#include "client/sse_parser.h"
#include "core/context.h"
#include "core/error.h"

namespace dozurazi::client {

// Turns stream bytes into queued items: the line rules (SseParser), the
// decoding of each event's data, and the queue's delivery rules. No socket or
// thread inside, so tests and benchmarks drive it with plain byte chunks.
class EventPump {
 public:
  EventPump(core::Context ctx, std::shared_ptr<EventQueue> queue, SseLimits limits = {})
      : ctx_(std::move(ctx)), queue_(std::move(queue)), parser_(limits) {}

  // False once the pump stopped because the context ended, the queue closed
  // while an event waited for room, or a line or an event was too long (then
  // with that error queued); nothing more is queued then.
  bool Feed(std::string_view bytes);

 private:
  bool Dispatch(std::string_view kind, std::string_view data);
  bool Flush();

  core::Context ctx_;
  // The events of one piece of bytes, queued together when the piece is done
  // (or sooner, so a big piece is not held back).
  std::vector<StreamItem> batch_;
  std::shared_ptr<EventQueue> queue_;
  SseParser parser_;
};

// Gives the next piece of the body, false at its end, or a read failure.
using BodyReader = std::function<core::Result<bool>(const core::Context&, std::string&)>;

// How long a stream may stay silent before the turn ends with
// "the service stopped sending (no data for N s)".
inline constexpr std::chrono::seconds kDefaultStreamIdleLimit{120};

// The reader of one turn: reads the body until it ends, fails, the context
// ends or no byte came for `idle_limit` (zero: no limit), and then closes
// the queue; the events that came before stay queued. `release` runs before
// the queue closes, so the response is let go first.
void ReadEventStream(const core::Context& ctx, const BodyReader& read,
                     const std::shared_ptr<EventQueue>& queue, const std::function<void()>& release,
                     std::chrono::milliseconds idle_limit = kDefaultStreamIdleLimit);

// The receiving side of one chat turn, with the reader thread behind it.
// Items come in stream order: events, at most one waiting error at a time,
// then the end. Dropping the stream stops the reader and lets the response go.
class EventStream {
 public:
  EventStream(std::shared_ptr<EventQueue> queue, core::CancelFunc stop_reader, std::thread reader)
      : queue_(std::move(queue)),
        stop_reader_(std::move(stop_reader)),
        reader_(std::move(reader)) {}
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // Blocks for the next item; when `ctx` ends first, an error item with its error.
  StreamItem Next(const core::Context& ctx) { return queue_->Next(ctx); }
  std::optional<StreamItem> TryNext() { return queue_->TryNext(); }
  // Valid until the next item is taken; see EventQueue::TryNextInPlace.
  StreamItem* TryNextInPlace() { return queue_->TryNextInPlace(); }

 private:
  std::shared_ptr<EventQueue> queue_;
  core::CancelFunc stop_reader_;
  std::thread reader_;
};

}  // namespace dozurazi::client
