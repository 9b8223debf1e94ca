#pragma once

#include <expected>
#include <string>
#include <utility>

namespace dozurazi::core {

// What kind of failure an error is, so callers can tell a cancelled or expired
// operation from a real failure without comparing message texts.
enum class ErrorKind { kOther, kCanceled, kDeadlineExceeded, kNotFound };

// A failure as a value: a message for people and a kind for code.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::kOther)
      : message_(std::move(message)), kind_(kind) {}

  static Error Canceled() { return Error("context canceled", ErrorKind::kCanceled); }
  static Error DeadlineExceeded() {
    return Error("context deadline exceeded", ErrorKind::kDeadlineExceeded);
  }

  const std::string& message() const { return message_; }
  ErrorKind kind() const { return kind_; }
  bool IsCanceled() const { return kind_ == ErrorKind::kCanceled; }
  bool IsDeadlineExceeded() const { return kind_ == ErrorKind::kDeadlineExceeded; }
  bool IsNotFound() const { return kind_ == ErrorKind::kNotFound; }

 private:
  std::string message_;
  ErrorKind kind_ = ErrorKind::kOther;
};

// "step: cause", keeping the cause's kind.
inline Error Wrap(std::string_view step, const Error& cause) {
  return Error(std::string(step) + ": " + cause.message(), cause.kind());
}

template <typename T>
using Result = std::expected<T, Error>;

// For operations that return nothing but may fail.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::kOther) {
  return std::unexpected(Error(std::move(message), kind));
}
inline std::unexpected<Error> Fail(Error error) {
  return std::unexpected(std::move(error));
}

}  // namespace dozurazi::core
