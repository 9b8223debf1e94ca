// What one refresh of the chat transcript costs: stored replies come from
// their render cache and only the streaming area is drawn anew.
#include <benchmark/benchmark.h>

#include <string>

#include "chat/screen/model/model.h"
#include "chat/screen/update.h"
#include "chat/screen/view/layout.h"
#include "tui/runtime/message.h"

namespace {

using namespace dozurazi::chat;
constexpr auto kPlain = dozurazi::render::ColorProfile::kNone;

std::string reply(int i) {
  return "## Findings " + std::to_string(i) +
         "\n\nThe **error rate** rose after the deploy. Check `api-gateway` logs.\n\n"
         "- p99 latency: 840ms\n- errors: 2.3%\n\n| pod | restarts |\n|---|---|\n| a | 3 |\n";
}

Model transcript(int messages) {
  Model m;
  m.view.width = 120;
  m.view.height = 40;
  m.view.ready = true;
  for (int i = 0; i < messages; ++i) {
    Message user;
    user.Role = MessageRole::kUser;
    user.Content = "why is service " + std::to_string(i) + " slow?";
    m.thread.messages.push_back(user);
    Message answer;
    answer.Role = MessageRole::kAssistant;
    answer.Content = reply(i);
    m.thread.messages.push_back(answer);
  }
  m.turn.streaming = true;
  m.turn.typingIndicator.Start();
  m.turn.streamState.Start();
  m.turn.streamState.Append(reply(-1));
  return m;
}

// An animation tick with no new text: everything but labels from caches.
void BM_RefreshUnchanged(benchmark::State& state) {
  Model m = transcript(static_cast<int>(state.range(0)));
  renderMessages(m, kPlain);
  for (auto _ : state) benchmark::DoNotOptimize(renderMessages(m, kPlain));
}
BENCHMARK(BM_RefreshUnchanged)->Arg(10)->Arg(100)->Arg(1000);

// A refresh as the chat makes it, into the transcript view: stored replies
// are shared from their caches, not copied.
void BM_RefreshIntoView(benchmark::State& state) {
  Model m = transcript(static_cast<int>(state.range(0)));
  m.view.viewport = dozurazi::tui::Viewport(120, 30);
  m.view.viewport.SetContent(renderMessages(m, kPlain));
  for (auto _ : state) {
    m.view.viewport.SetContent(TranscriptBlocks(m, kPlain));
    benchmark::DoNotOptimize(m.view.viewport.TotalLineCount());
  }
}
BENCHMARK(BM_RefreshIntoView)->Arg(100)->Arg(1000);

// A refresh after a token arrived: the streaming reply is rendered again.
void BM_RefreshAfterToken(benchmark::State& state) {
  Model m = transcript(static_cast<int>(state.range(0)));
  renderMessages(m, kPlain);
  for (auto _ : state) {
    m.turn.streamState.Append(" more");
    benchmark::DoNotOptimize(renderMessages(m, kPlain));
  }
}
BENCHMARK(BM_RefreshAfterToken)->Arg(10)->Arg(100);

// A width change: every stored reply is rendered again.
void BM_RefreshAfterResize(benchmark::State& state) {
  Model m = transcript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    invalidateMessageCache(m);
    benchmark::DoNotOptimize(renderMessages(m, kPlain));
  }
}
BENCHMARK(BM_RefreshAfterResize)->Arg(10)->Arg(100);

// A typed key, from the key press to the screen text the runtime draws:
// the update (the input takes the key) and the whole view. The transcript
// is not rebuilt for a key, so the cost must not grow with its length;
// idle and while a reply streams (keys reach the input then too).
void BM_TypedKeyShows(benchmark::State& state) {
  Model m = NewModel(dozurazi::client::NewClient("http://127.0.0.1:9", "vxl_bench_token_1234"),
                     "Acme", "http://127.0.0.1:9", {}, dozurazi::tool_context::LocalToolContext{});
  m.view.profile = dozurazi::render::ColorProfile::kTrueColor;
  Model filled = transcript(static_cast<int>(state.range(0)));
  m.thread.messages = std::move(filled.thread.messages);
  Update(m, dozurazi::tui::WindowSizeMsg{120, 40});
  if (state.range(1) != 0) {
    m.turn.streaming = true;
    m.turn.streamState.Start();
    m.turn.streamState.Append(reply(-1));
    Update(m, animationTickMsg{Clock::now()});
  }
  dozurazi::tui::Key key;
  key.runes = "a";
  size_t typed = 0;
  for (auto _ : state) {
    Update(m, dozurazi::tui::Msg(key));
    benchmark::DoNotOptimize(RenderScreen(m));
    // Keep the input short, as a question is, without leaving the loop.
    if (++typed % 200 == 0) m.view.textarea.Reset();
  }
}
BENCHMARK(BM_TypedKeyShows)
    ->ArgNames({"turns", "streaming"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMicrosecond);

// A key typed after the largest paste the input takes (256 KiB of log
// lines): the input lays out all of it for the three rows it shows.
void BM_TypedKeyAfterABigPaste(benchmark::State& state) {
  Model m = NewModel(dozurazi::client::NewClient("http://127.0.0.1:9", "vxl_bench_token_1234"),
                     "Acme", "http://127.0.0.1:9", {}, dozurazi::tool_context::LocalToolContext{});
  Update(m, dozurazi::tui::WindowSizeMsg{120, 40});
  std::string log;
  while (log.size() < 256 * 1024 - 64) log += "2027-01-04T18:00:00Z pod/api-7 restarted\n";
  Update(m, dozurazi::tui::Msg(dozurazi::tui::PasteMsg{log}));
  dozurazi::tui::Key key;
  key.runes = "a";
  for (auto _ : state) {
    Update(m, dozurazi::tui::Msg(key));
    benchmark::DoNotOptimize(RenderScreen(m));
    m.view.textarea.SetCursorIndex(m.view.textarea.Length() - 1);
  }
}
BENCHMARK(BM_TypedKeyAfterABigPaste)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
