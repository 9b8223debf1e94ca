#include "tui/runtime/worker_pool.h"

#include <thread>

namespace dozurazi::tui {

WorkerPool::WorkerPool(size_t max_threads)
    : state_(std::make_shared<State>()), max_threads_(max_threads > 0 ? max_threads : 1) {}

WorkerPool::~WorkerPool() {
  Close();
}

void WorkerPool::Submit(std::function<void()> job) {
  bool start = false;
  {
    std::lock_guard lock(state_->mu);
    if (state_->closed) return;
    state_->jobs.push_back(std::move(job));
    // Jobs already waiting count against the idle threads that will take them.
    start = state_->idle < state_->jobs.size() && state_->threads < max_threads_;
    if (start) ++state_->threads;
  }
  if (start) {
    std::thread([state = state_] { Work(state); }).detach();
  } else {
    state_->ready.notify_one();
  }
}

void WorkerPool::Close() {
  {
    std::lock_guard lock(state_->mu);
    state_->closed = true;
  }
  state_->ready.notify_all();
}

void WorkerPool::Work(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mu);
  while (true) {
    ++state->idle;
    state->ready.wait(lock, [&] { return state->closed || !state->jobs.empty(); });
    --state->idle;
    if (state->jobs.empty()) break;  // closed, and nothing left to do
    std::function<void()> job = std::move(state->jobs.front());
    state->jobs.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job held goes before the next wait
    lock.lock();
  }
  --state->threads;
}

}  // namespace dozurazi::tui
