#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/context.h"

namespace dozurazi::tool_context {

inline constexpr auto kBackgroundProbeLimit = std::chrono::seconds(5);

// Probe commands that may outlive the gathering that started them: a version
// not yet remembered is probed beside the rest of the program (the one-shot
// ask's request, the chat's screen) and remembered once the command ends by
// itself, so a later run has it. Each job's context ends after
// kBackgroundProbeLimit or when the program finishes them, whichever comes
// first; a command cut either way is killed and nothing is remembered of it,
// so a later run tries it again rather than leaving the tool out for good.
class BackgroundProbes {
 public:
  static BackgroundProbes& Instance();
  ~BackgroundProbes();  // finishes
  BackgroundProbes(const BackgroundProbes&) = delete;
  BackgroundProbes& operator=(const BackgroundProbes&) = delete;

  void Start(std::function<void(const core::Context&)> job);

  // Ends the jobs still running (their commands are killed) and waits for
  // them, so that no child or thread outlives the program and its exit does
  // not wait on a slow tool. Jobs started later run as before. Returns how
  // many were still running.
  size_t Finish();

 private:
  BackgroundProbes();

  std::mutex mu_;
  std::vector<std::thread> threads_;
  std::shared_ptr<std::atomic<size_t>> running_ = std::make_shared<std::atomic<size_t>>(0);
  core::Context stop_ctx_;
  core::CancelFunc stop_;
};

}  // namespace dozurazi::tool_context
