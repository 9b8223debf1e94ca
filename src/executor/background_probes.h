#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/context.h"

namespace dozurazi::executor {

// Probe commands that may outlive the gathering that started them: a version
// probe cut at the ask's 0.8-second deadline (gcloud's takes about as long)
// still finishes and fills the cache, so the next run has it. Each job gets
// a context that ends after 30 seconds or when the program exits; exiting
// ends them all and waits for them, so no thread or child outlives it.
class BackgroundProbes {
 public:
  static BackgroundProbes& Instance();
  ~BackgroundProbes();
  BackgroundProbes(const BackgroundProbes&) = delete;
  BackgroundProbes& operator=(const BackgroundProbes&) = delete;

  void Start(std::function<void(const core::Context&)> job);

 private:
  BackgroundProbes();
  explicit BackgroundProbes(std::pair<core::Context, core::CancelFunc> ctx);

  std::mutex mu_;
  core::Context ctx_;
  core::CancelFunc stop_;
  std::vector<std::thread> threads_;
};

}  // namespace dozurazi::executor
