#include "client/event_stream.h"

#include <algorithm>
#include <string>

namespace dozurazi::client {

namespace {
constexpr size_t kMaxBatch = 64;

// The service's silence as the user reads it, in whole seconds (at least 1).
core::Error IdleError(std::chrono::milliseconds idle_limit) {
  auto seconds =
      std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(idle_limit).count());
  return core::Error("the service stopped sending (no data for " + std::to_string(seconds) + " s)");
}

}  // namespace

bool EventPump::Feed(std::string_view bytes) {
  bool go_on = parser_.Feed(
      bytes, [this](std::string_view kind, std::string_view data) { return Dispatch(kind, data); });
  if (!Flush()) return false;
  if (!parser_.Failure().empty()) {
    // The events before the over-long piece come first; the stream ends here.
    queue_->PushError(ctx_, core::Wrap("reading SSE stream", core::Error(parser_.Failure())));
    return false;
  }
  return go_on;
}

bool EventPump::Dispatch(std::string_view kind, std::string_view data) {
  // Decoded in place: the batch's items go to the queue without being moved.
  StreamItem& item = batch_.emplace_back();
  if (auto decoded = DecodeEventDataInto(data, item.event.Data); !decoded) {
    batch_.pop_back();
    // The events before it come first. A bad event costs only itself; with an
    // error already waiting this one is dropped.
    if (!Flush()) return false;
    queue_->OfferError(core::Wrap("parsing event data", decoded.error()));
    return true;
  }
  item.kind = StreamItem::Kind::kEvent;
  item.event.SetType(kind);
  return batch_.size() < kMaxBatch || Flush();
}

bool EventPump::Flush() {
  if (batch_.empty()) return true;
  const size_t size = batch_.size();
  return queue_->PushEvents(ctx_, batch_) == size;
}

void ReadEventStream(const core::Context& ctx, const BodyReader& read,
                     const std::shared_ptr<EventQueue>& queue, const std::function<void()>& release,
                     std::chrono::milliseconds idle_limit) {
  EventPump pump(ctx, queue);
  std::string chunk;
  for (;;) {
    if (ctx.Done()) {
      // Reported like a read that the cancellation aborted, whichever came first.
      queue->PushError(ctx, core::Wrap("reading SSE stream", ctx.Err()));
      break;
    }
    chunk.clear();
    // Each read is bounded by the idle limit on top of the turn's context:
    // a service that keeps the connection open but sends nothing would
    // otherwise hold the turn forever.
    const bool bounded = idle_limit > std::chrono::milliseconds::zero();
    auto [read_ctx, cancel] = bounded ? core::WithTimeout(ctx, idle_limit) : core::WithCancel(ctx);
    auto more = read(read_ctx, chunk);
    if (!more) {
      const bool idle = bounded && !ctx.Done() && read_ctx.Done();
      queue->PushError(
          ctx, idle ? IdleError(idle_limit) : core::Wrap("reading SSE stream", more.error()));
      break;
    }
    // At the end of the body a partial line and a pending event are dropped.
    if (!*more) break;
    if (!pump.Feed(chunk)) break;
  }
  if (release) release();
  queue->Close();
}

EventStream::~EventStream() {
  // Closing first releases a reader waiting for room; cancelling aborts its read.
  queue_->Close();
  stop_reader_();
  if (reader_.joinable()) reader_.join();
}

}  // namespace dozurazi::client
