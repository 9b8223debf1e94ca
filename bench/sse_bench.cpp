// Events per second through the chat stream reader: the SSE push parser, the
// decoding of each event's data and the turn's queue, as StreamChat's reader
// runs them (no network).
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "client/event_stream.h"

namespace {

using namespace dozurazi;

constexpr int kEvents = 1'000'000;
constexpr int kEventsPerBlock = 1000;
constexpr size_t kChunk = 4096;  // the reader's buffer size

// A block of whole events; the stream is this block repeated.
std::string Block(size_t accumulated_length) {
  std::string block;
  std::string accumulated(accumulated_length, 'a');
  for (int i = 0; i < kEventsPerBlock; ++i) {
    block += "event: token\ndata: {\"content\":\"x\"";
    if (accumulated_length > 0) block += ",\"accumulated\":\"" + accumulated + "\"";
    block += "}\n\n";
  }
  return block;
}

void Feed(client::EventPump& pump, const std::string& block, int events, size_t chunk) {
  for (int done = 0; done < events; done += kEventsPerBlock) {
    for (size_t at = 0; at < block.size(); at += chunk) {
      pump.Feed(std::string_view(block).substr(at, chunk));
    }
  }
}

// Reader thread and consumer thread, as in a chat turn.
void BM_StreamReaderThreaded(benchmark::State& state) {
  const std::string block = Block(static_cast<size_t>(state.range(0)));
  const int events = static_cast<int>(state.range(1));
  const auto bg = core::Context::Background();
  for (auto _ : state) {
    auto queue = std::make_shared<client::EventQueue>(100, 1);
    std::thread reader([&] {
      client::EventPump pump(bg, queue);
      Feed(pump, block, events, kChunk);
      queue->Close();
    });
    size_t bytes = 0;
    for (;;) {
      client::StreamItem item = queue->Next(bg);
      if (item.kind == client::StreamItem::Kind::kEnd) break;
      bytes += item.event.TokenData()->Content.size();
    }
    reader.join();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * events);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()) *
                          (events / kEventsPerBlock));
}

// One thread: feed a piece, then drain the queue; the pieces are small
// enough that the queue never fills.
void BM_StreamReaderInline(benchmark::State& state) {
  const std::string block = Block(static_cast<size_t>(state.range(0)));
  const int events = static_cast<int>(state.range(1));
  const auto bg = core::Context::Background();
  const size_t piece = state.range(0) > 0 ? kChunk * 8 : 2048;
  for (auto _ : state) {
    auto queue = std::make_shared<client::EventQueue>(100, 1);
    client::EventPump pump(bg, queue);
    size_t bytes = 0;
    for (int done = 0; done < events; done += kEventsPerBlock) {
      for (size_t at = 0; at < block.size(); at += piece) {
        pump.Feed(std::string_view(block).substr(at, piece));
        while (auto item = queue->TryNext()) bytes += item->event.TokenData()->Content.size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * events);
}

// Args: length of `accumulated` (0: none), events in the stream.
// Two threads: rates from wall-clock time, not the consumer's CPU time.
BENCHMARK(BM_StreamReaderThreaded)
    ->Args({0, kEvents})
    ->Args({2000, kEvents / 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StreamReaderInline)
    ->Args({0, kEvents})
    ->Args({2000, kEvents / 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
