#include "client/event_stream.h"

namespace dozurazi::client {

namespace {
constexpr size_t kMaxBatch = 64;
}  // namespace

bool EventPump::Feed(std::string_view bytes) {
  bool go_on = parser_.Feed(
      bytes, [this](std::string_view kind, std::string_view data) { return Dispatch(kind, data); });
  return Flush() && go_on;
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
                     const std::shared_ptr<EventQueue>& queue,
                     const std::function<void()>& release) {
  EventPump pump(ctx, queue);
  std::string chunk;
  for (;;) {
    if (ctx.Done()) {
      // Reported like a read that the cancellation aborted, whichever came first.
      queue->PushError(ctx, core::Wrap("reading SSE stream", ctx.Err()));
      break;
    }
    chunk.clear();
    auto more = read(ctx, chunk);
    if (!more) {
      queue->PushError(ctx, core::Wrap("reading SSE stream", more.error()));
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
