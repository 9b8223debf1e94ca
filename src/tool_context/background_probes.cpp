#include "tool_context/background_probes.h"

namespace dozurazi::tool_context {

BackgroundProbes& BackgroundProbes::Instance() {
  static BackgroundProbes probes;
  return probes;
}

BackgroundProbes::~BackgroundProbes() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

void BackgroundProbes::Start(std::function<void(const core::Context&)> job) {
  std::lock_guard lock(mu_);
  threads_.emplace_back([job = std::move(job)] {
    auto [limited, release] = core::WithTimeout(core::Context::Background(), kBackgroundProbeLimit);
    job(limited);
  });
}

}  // namespace dozurazi::tool_context
