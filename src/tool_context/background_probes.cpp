#include "tool_context/background_probes.h"

namespace dozurazi::tool_context {

BackgroundProbes& BackgroundProbes::Instance() {
  static BackgroundProbes probes;
  return probes;
}

BackgroundProbes::BackgroundProbes() : stop_ctx_(core::Context::Background()) {
  auto [ctx, stop] = core::WithCancel(core::Context::Background());
  stop_ctx_ = std::move(ctx);
  stop_ = std::move(stop);
}

BackgroundProbes::~BackgroundProbes() {
  Finish();
}

void BackgroundProbes::Start(std::function<void(const core::Context&)> job) {
  std::lock_guard lock(mu_);
  running_->fetch_add(1);
  threads_.emplace_back([job = std::move(job), stop = stop_ctx_, running = running_] {
    auto [limited, release] = core::WithTimeout(stop, kBackgroundProbeLimit);
    job(limited);
    running->fetch_sub(1);
  });
}

size_t BackgroundProbes::Finish() {
  const size_t cut = running_->load();
  std::vector<std::thread> threads;
  core::CancelFunc stop;
  {
    std::lock_guard lock(mu_);
    threads.swap(threads_);
    stop = std::move(stop_);
    auto [ctx, next] = core::WithCancel(core::Context::Background());
    stop_ctx_ = std::move(ctx);
    stop_ = std::move(next);
  }
  stop();
  for (auto& t : threads) t.join();
  return cut;
}

}  // namespace dozurazi::tool_context
