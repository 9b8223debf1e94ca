#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/context.h"

namespace dozurazi::tool_context {

inline constexpr auto kBackgroundProbeLimit = std::chrono::seconds(5);

// Probe commands that may outlive the gathering that started them: a version
// probe cut at the ask's 0.8-second deadline (gcloud's takes about as long)
// still finishes and fills the cache, so the next run has it. Each job gets
// a context that ends after kBackgroundProbeLimit. The program waits for them
// when it exits, so no thread or child outlives it: a one-shot ask on a cold
// cache ends up to that much later, once, and never again for the same
// executables (a command cut at the limit is remembered as failed).
class BackgroundProbes {
 public:
  static BackgroundProbes& Instance();
  ~BackgroundProbes();
  BackgroundProbes(const BackgroundProbes&) = delete;
  BackgroundProbes& operator=(const BackgroundProbes&) = delete;

  void Start(std::function<void(const core::Context&)> job);

 private:
  BackgroundProbes() = default;

  std::mutex mu_;
  std::vector<std::thread> threads_;
};

}  // namespace dozurazi::tool_context
