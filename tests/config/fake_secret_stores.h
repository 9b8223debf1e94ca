#pragma once

// Stand-ins for the OS keyring: one that works in memory, one that always
// fails, and one that hangs until released.

#include <future>
#include <map>
#include <mutex>
#include <string>

#include "config/secret_store.h"

namespace dozurazi::config::testing {

class MemoryStore : public SecretStore {
 public:
  core::Status Write(std::string_view service, std::string_view user,
                     std::string_view secret) override {
    std::lock_guard lock(mu_);
    entries_[Key(service, user)] = std::string(secret);
    return {};
  }
  core::Result<std::string> Read(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mu_);
    auto it = entries_.find(Key(service, user));
    if (it == entries_.end()) return core::Fail("not found", core::ErrorKind::kNotFound);
    return it->second;
  }
  core::Status Delete(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mu_);
    if (entries_.erase(Key(service, user)) == 0) return core::Fail("not found");
    return {};
  }
  std::string Name() const override { return "Memory keyring"; }

  std::map<std::string, std::string> Entries() {
    std::lock_guard lock(mu_);
    return entries_;
  }
  void Seed(std::string secret) {
    std::lock_guard lock(mu_);
    entries_["dozurazi-cli:api-token"] = std::move(secret);
  }

 private:
  static std::string Key(std::string_view service, std::string_view user) {
    return std::string(service) + ":" + std::string(user);
  }
  std::mutex mu_;
  std::map<std::string, std::string> entries_;
};

class FailingStore : public SecretStore {
 public:
  core::Status Write(std::string_view, std::string_view, std::string_view) override {
    return core::Fail("access refused");
  }
  core::Result<std::string> Read(std::string_view, std::string_view) override {
    return core::Fail("access refused");
  }
  core::Status Delete(std::string_view, std::string_view) override {
    return core::Fail("access refused");
  }
  std::string Name() const override { return "Failing keyring"; }
};

// Every call blocks until Release(), like a keyring waiting on an unlock
// prompt nobody answers.
class HangingStore : public MemoryStore {
 public:
  core::Status Write(std::string_view s, std::string_view u, std::string_view v) override {
    Wait();
    return MemoryStore::Write(s, u, v);
  }
  core::Result<std::string> Read(std::string_view s, std::string_view u) override {
    Wait();
    return MemoryStore::Read(s, u);
  }
  core::Status Delete(std::string_view s, std::string_view u) override {
    Wait();
    return MemoryStore::Delete(s, u);
  }
  void Release() { release_.set_value(); }
  int Calls() const { return calls_; }

 private:
  void Wait() {
    ++calls_;
    released_.wait();
  }
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::atomic<int> calls_{0};
};

}  // namespace dozurazi::config::testing
