#include "core/context.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace dozurazi::core {
namespace detail {

struct ContextState : std::enable_shared_from_this<ContextState> {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Error err;
  std::optional<Clock::time_point> deadline;
  uint64_t next_id = 1;
  std::map<uint64_t, std::function<void()>> callbacks;
  // The callback End is running right now, so that releasing its registration
  // can wait for it: after Release returns, the callback neither runs nor will.
  uint64_t running_id = 0;
  std::thread::id running_thread;
  std::vector<std::weak_ptr<ContextState>> children;

  void End(const Error& reason) {
    std::vector<std::weak_ptr<ContextState>> to_end;
    std::unique_lock lock(mu);
    if (done) return;
    done = true;
    err = reason;
    to_end.swap(children);
    cv.notify_all();
    while (!callbacks.empty()) {
      auto node = callbacks.extract(callbacks.begin());
      running_id = node.key();
      running_thread = std::this_thread::get_id();
      lock.unlock();
      node.mapped()();
      lock.lock();
      running_id = 0;
      cv.notify_all();
    }
    lock.unlock();
    for (auto& weak : to_end) {
      if (auto child = weak.lock()) child->End(reason);
    }
  }

  void Release(uint64_t id) {
    std::unique_lock lock(mu);
    if (callbacks.erase(id) > 0) return;
    if (running_thread == std::this_thread::get_id()) return;  // released from inside itself
    cv.wait(lock, [&] { return running_id != id; });
  }

  // Adds a child; ends it at once when this context has already ended.
  void Adopt(const std::shared_ptr<ContextState>& child) {
    Error reason;
    {
      std::lock_guard lock(mu);
      if (!done) {
        std::erase_if(children, [](const auto& w) { return w.expired(); });
        children.push_back(child);
        return;
      }
      reason = err;
    }
    child->End(reason);
  }
};

namespace {

// One thread for all deadlines, started the first time a deadline is set.
class DeadlineTimer {
 public:
  static DeadlineTimer& Instance() {
    static DeadlineTimer* timer = new DeadlineTimer();  // lives until exit
    return *timer;
  }

  void Schedule(Clock::time_point when, std::weak_ptr<ContextState> state) {
    bool earliest = false;
    {
      std::lock_guard lock(mu_);
      earliest = queue_.empty() || when < queue_.top().when;
      queue_.push(Entry{when, std::move(state)});
      if (!started_) {
        started_ = true;
        std::thread([this] { Run(); }).detach();
      }
    }
    // The thread sleeps until the earliest deadline; a later one changes
    // nothing for it. A stream bounds each read with a deadline, so waking
    // the thread for every one cost a context switch per read.
    if (earliest) cv_.notify_one();
  }

 private:
  struct Entry {
    Clock::time_point when;
    std::weak_ptr<ContextState> state;
    bool operator>(const Entry& other) const { return when > other.when; }
  };

  void Run() {
    std::unique_lock lock(mu_);
    for (;;) {
      if (queue_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto when = queue_.top().when;
      if (Clock::now() < when) {
        cv_.wait_until(lock, when);
        continue;
      }
      auto state = queue_.top().state.lock();
      queue_.pop();
      if (!state) continue;
      lock.unlock();
      state->End(Error::DeadlineExceeded());
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
  bool started_ = false;
};

}  // namespace
}  // namespace detail

using detail::ContextState;

Context Context::Background() {
  static auto background = std::make_shared<ContextState>();
  return Context(background);
}

bool Context::Done() const {
  std::lock_guard lock(state_->mu);
  if (state_->done) return true;
  return state_->deadline && Clock::now() >= *state_->deadline;
}

Error Context::Err() const {
  {
    std::lock_guard lock(state_->mu);
    if (state_->done) return state_->err;
    if (!state_->deadline || Clock::now() < *state_->deadline) return Error();
  }
  // The deadline passed before the timer thread got to it.
  state_->End(Error::DeadlineExceeded());
  return Err();
}

std::optional<Clock::time_point> Context::Deadline() const {
  std::lock_guard lock(state_->mu);
  return state_->deadline;
}

bool Context::WaitFor(Clock::duration timeout) const {
  auto until = Clock::now() + timeout;
  std::unique_lock lock(state_->mu);
  if (state_->deadline && *state_->deadline < until) until = *state_->deadline;
  state_->cv.wait_until(lock, until, [&] { return state_->done; });
  if (state_->done) return true;
  return state_->deadline && Clock::now() >= *state_->deadline;
}

Context::Registration Context::OnDone(std::function<void()> fn) const {
  {
    std::lock_guard lock(state_->mu);
    if (!state_->done) {
      uint64_t id = state_->next_id++;
      state_->callbacks.emplace(id, std::move(fn));
      return Registration(state_, id);
    }
  }
  // Already ended: run now, outside the lock, as End would have.
  fn();
  return Registration();
}

Context::Registration::Registration(Registration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

Context::Registration& Context::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Context::Registration::~Registration() {
  Release();
}

void Context::Registration::Release() {
  if (id_ == 0) return;
  if (auto state = state_.lock()) state->Release(id_);
  id_ = 0;
}

CancelFunc::CancelFunc(std::shared_ptr<ContextState> state) : state_(std::move(state)) {}

CancelFunc& CancelFunc::operator=(CancelFunc&& other) noexcept {
  if (this != &other) {
    (*this)();
    state_ = std::move(other.state_);
  }
  return *this;
}

CancelFunc::~CancelFunc() {
  (*this)();
}

void CancelFunc::operator()() const {
  if (state_) state_->End(Error::Canceled());
}

std::pair<Context, CancelFunc> WithCancel(const Context& parent) {
  auto child = std::make_shared<ContextState>();
  child->deadline = parent.Deadline();
  parent.state_->Adopt(child);
  return {Context(child), CancelFunc(child)};
}

std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline) {
  auto child = std::make_shared<ContextState>();
  auto inherited = parent.Deadline();
  child->deadline = inherited && *inherited < deadline ? *inherited : deadline;
  parent.state_->Adopt(child);
  if (child->deadline == deadline) detail::DeadlineTimer::Instance().Schedule(deadline, child);
  return {Context(child), CancelFunc(child)};
}

std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout) {
  return WithDeadline(parent, Clock::now() + timeout);
}

}  // namespace dozurazi::core
