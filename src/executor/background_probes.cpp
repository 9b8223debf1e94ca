#include "executor/background_probes.h"

#include <chrono>

namespace dozurazi::executor {
namespace {
constexpr auto kJobLimit = std::chrono::seconds(30);
}  // namespace

BackgroundProbes& BackgroundProbes::Instance() {
  static BackgroundProbes probes;
  return probes;
}

BackgroundProbes::BackgroundProbes()
    : BackgroundProbes(core::WithCancel(core::Context::Background())) {}

BackgroundProbes::BackgroundProbes(std::pair<core::Context, core::CancelFunc> ctx)
    : ctx_(std::move(ctx.first)), stop_(std::move(ctx.second)) {}

BackgroundProbes::~BackgroundProbes() {
  stop_();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

void BackgroundProbes::Start(std::function<void(const core::Context&)> job) {
  std::lock_guard lock(mu_);
  threads_.emplace_back([ctx = ctx_, job = std::move(job)] {
    auto [limited, release] = core::WithTimeout(ctx, kJobLimit);
    job(limited);
  });
}

}  // namespace dozurazi::executor
