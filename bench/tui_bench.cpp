// The cost of one frame (view diff and write to an in-memory sink) and the
// idle CPU of a program that only runs its timers.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "tui/runtime/program.h"
#include "tui/runtime/renderer.h"
#include "tui/widgets/spinner.h"
#include "tui/widgets/textarea.h"

namespace {

using namespace dozurazi::tui;

class CountingOutput : public Output {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
  size_t bytes_ = 0;
};

std::string StyledScreen(int lines, int changed_from, int frame) {
  std::string view;
  for (int i = 0; i < lines; ++i) {
    if (i) view += '\n';
    int stamp = i >= changed_from ? frame : 0;
    view += "\x1b[38;2;95;255;210m\x1b[1m" + std::to_string(i) + "\x1b[0m \x1b[3mline with styled ";
    view += "words and some plain text after it, frame " + std::to_string(stamp) + "\x1b[0m";
  }
  return view;
}

// One changed row (a streaming reply) or every row changed (a scroll).
void BM_Frame(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool all_rows = state.range(1) != 0;
  CountingOutput out;
  Renderer renderer(out, 120, lines);
  std::vector<std::string> frames;
  for (int f = 0; f < 16; ++f)
    frames.push_back(StyledScreen(lines, all_rows ? 0 : lines - 1, f + 1));
  renderer.Render(frames.back());
  size_t i = 0;
  for (auto _ : state) {
    renderer.Render(frames[i++ % frames.size()]);
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(out.bytes_) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Frame)->Args({200, 0})->Args({200, 1})->Args({1000, 0})->Args({1000, 1});

// The chat's timers without any input: spinner, cursor blink, 200 ms tick.
class IdleModel : public ProgramModel {
 public:
  explicit IdleModel(std::chrono::milliseconds run_for)
      : run_for_(run_for), spinner_(Spinner::Dot()) {
    input_.SetWidth(80);
    input_.SetHeight(3);
  }
  Cmd Init() override {
    return Batch({input_.Focus(), spinner_.Tick(), Animation(),
                  Tick(run_for_, [](Clock::time_point) { return Msg(Done{}); })});
  }
  Cmd Update(const Msg& msg) override {
    if (msg.Is<Done>()) return Quit();
    if (msg.Is<AnimationTick>()) return Animation();
    return Batch({spinner_.Update(msg), input_.Update(msg)});
  }
  std::string View() override { return spinner_.View() + " Processing...\n" + input_.View(); }

 private:
  struct Done {};
  struct AnimationTick {};
  static Cmd Animation() {
    return Tick(std::chrono::milliseconds(200),
                [](Clock::time_point) { return Msg(AnimationTick{}); });
  }
  std::chrono::milliseconds run_for_;
  Spinner spinner_;
  TextArea input_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_IdleTimers(benchmark::State& state) {
  const auto run_for = std::chrono::milliseconds(2000);
  double cpu = 0;
  for (auto _ : state) {
    IdleModel model(run_for);
    CountingOutput out;
    ProgramOptions options;
    options.input_fd = -1;
    options.output = &out;
    options.handle_signals = false;
    double before = CpuSeconds();
    Program program(model, options);
    auto status = program.Run();
    cpu += CpuSeconds() - before;
    if (!status) state.SkipWithError(status.error().message().c_str());
  }
  double wall =
      std::chrono::duration<double>(run_for).count() * static_cast<double>(state.iterations());
  state.counters["cpu_percent"] = benchmark::Counter(100.0 * cpu / wall);
}
BENCHMARK(BM_IdleTimers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
