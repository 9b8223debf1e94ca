#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace dozurazi::tui {

// A few threads that run the program's background commands. A thread starts
// only when a job finds every running one busy, up to `max_threads`; later
// jobs wait their turn. The threads are detached and hold the pool's state,
// not the pool: after Close they finish the jobs already given and end, so
// a command still blocked when the program ends keeps nothing from quitting.
class WorkerPool {
 public:
  explicit WorkerPool(size_t max_threads);
  ~WorkerPool();  // closes
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> job);
  void Close();

 private:
  struct State {
    std::mutex mu;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    size_t threads = 0;
    size_t idle = 0;
    bool closed = false;
  };
  static void Work(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  size_t max_threads_;
};

}  // namespace dozurazi::tui
