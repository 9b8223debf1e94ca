#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "config/secret_store.h"

namespace dozurazi::config {
namespace {

// The meeting point of one call and its waiter; shared so that either side
// may go first.
template <typename T>
struct Pending {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<T> value;
};

class BoundedSecretStore final : public SecretStore {
 public:
  BoundedSecretStore(std::shared_ptr<SecretStore> inner, std::chrono::milliseconds limit)
      : inner_(std::move(inner)),
        limit_(limit),
        busy_(std::make_shared<std::atomic<bool>>(false)) {}

  core::Status Write(std::string_view service, std::string_view user,
                     std::string_view secret) override {
    return Run<core::Status>(
        [inner = inner_, service = std::string(service), user = std::string(user),
         secret = std::string(secret)] { return inner->Write(service, user, secret); });
  }

  core::Result<std::string> Read(std::string_view service, std::string_view user) override {
    return Run<core::Result<std::string>>(
        [inner = inner_, service = std::string(service), user = std::string(user)] {
          return inner->Read(service, user);
        });
  }

  core::Status Delete(std::string_view service, std::string_view user) override {
    return Run<core::Status>([inner = inner_, service = std::string(service),
                              user = std::string(user)] { return inner->Delete(service, user); });
  }

  std::string Name() const override { return inner_->Name(); }

 private:
  template <typename T, typename Fn>
  T Run(Fn fn) {
    if (busy_->exchange(true)) return core::Fail("keyring is not answering");
    auto pending = std::make_shared<Pending<T>>();
    // The worker owns copies of everything it touches, so it may outlive
    // this call (and this object) when the store hangs.
    std::thread([pending, busy = busy_, fn = std::move(fn)] {
      T result = fn();
      {
        // Free the store before publishing, so the waiter's next call never
        // sees this finished call as still outstanding.
        std::lock_guard lock(pending->mu);
        busy->store(false);
        pending->value = std::move(result);
      }
      pending->cv.notify_one();
    }).detach();
    std::unique_lock lock(pending->mu);
    if (!pending->cv.wait_for(lock, limit_, [&] { return pending->value.has_value(); })) {
      return core::Fail("keyring did not answer within " + std::to_string(limit_.count()) + "ms",
                        core::ErrorKind::kDeadlineExceeded);
    }
    return std::move(*pending->value);
  }

  std::shared_ptr<SecretStore> inner_;
  std::chrono::milliseconds limit_;
  std::shared_ptr<std::atomic<bool>> busy_;
};

}  // namespace

std::shared_ptr<SecretStore> NewBoundedSecretStore(std::shared_ptr<SecretStore> inner,
                                                   std::chrono::milliseconds limit) {
  return std::make_shared<BoundedSecretStore>(std::move(inner), limit);
}

}  // namespace dozurazi::config
