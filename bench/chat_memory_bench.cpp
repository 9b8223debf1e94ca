// Memory of the chat holding a 1 MB transcript: 100 questions, each answered
// by a 10 KB Markdown reply that streams in token by token, with the
// animation tick redrawing the transcript as it grows, as on screen. The
// figure is the resident size the transcript adds, once it is all in place.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include "chat/screen/model/model.h"
#include "chat/screen/update.h"
#include "client/event.h"

namespace {

using namespace dozurazi;
using chat::Model;

// Resident size of this process in KiB (VmRSS), after handing freed memory
// back, so that only what is still held counts.
long ResidentKiB() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// About 10 KB of the Markdown replies carry: headings, lists, code, a table.
std::string Reply(int i) {
  std::string out = "## Findings " + std::to_string(i) + "\n\n";
  while (out.size() < 10000) {
    out +=
        "The **error rate** of `api-gateway` rose after the deploy; p99 latency went from "
        "210ms to 840ms while traffic stayed flat.\n\n- restarts: 3\n- errors: 2.3%\n\n"
        "```\nkubectl logs api-gateway-7f9c --since=1h | grep -c ERROR\n```\n\n"
        "| pod | restarts | age |\n|---|---|---|\n| api-7f9c | 3 | 2h |\n| api-1b2d | 0 | 5d |\n\n";
  }
  return out;
}

client::Event Token(const std::string& text) {
  std::string json = "{\"content\":" + nlohmann::json(text).dump() + "}";
  auto data = client::DecodeEventData(json);
  return client::Event("token", data ? *data : std::nullopt);
}

void StreamOneTurn(Model& m, int i) {
  m.thread.messages.push_back(chat::Message{
      chat::MessageRole::kUser, "why is service " + std::to_string(i) + " slow?", {}, {}});
  m.turn.streaming = true;
  m.turn.streamState.Start();
  m.turn.typingIndicator.Start();
  const std::string reply = Reply(i);
  int tokens = 0;
  for (size_t at = 0; at < reply.size(); at += 40) {
    chat::Update(m, chat::streamEventMsg{Token(reply.substr(at, 40))});
    if (++tokens % 25 == 0) chat::Update(m, chat::animationTickMsg{chat::Clock::now()});
  }
  chat::Update(m, chat::streamEventMsg{client::Event(client::EventKind::kDone)});
}

void TranscriptOf1MB(benchmark::State& state) {
  for (auto _ : state) {
    long before = 0;
    long after = 0;
    {
      Model m;
      m.view.profile = render::ColorProfile::kTrueColor;
      chat::Update(m, tui::WindowSizeMsg{120, 40});
      before = ResidentKiB();
      for (int i = 0; i < 100; ++i) StreamOneTurn(m, i);
      after = ResidentKiB();
      size_t bytes = 0;
      for (const auto& message : m.thread.messages) bytes += message.Content.size();
      state.counters["transcript_bytes"] = static_cast<double>(bytes);
      size_t rendered = 0;
      for (const auto& message : m.thread.messages) rendered += message.rendered.size();
      state.counters["rendered_bytes"] = static_cast<double>(rendered);
      state.counters["view_lines"] = m.view.viewport.TotalLineCount();
    }
    state.counters["resident_MiB"] = static_cast<double>(after - before) / 1024.0;
    state.counters["process_MiB"] = static_cast<double>(after) / 1024.0;
  }
}

}  // namespace

BENCHMARK(TranscriptOf1MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
