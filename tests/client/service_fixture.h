#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "client/client.h"
#include "mock_service.h"

namespace dozurazi::client::testing {

// A mock service per test and a client for it with a short request limit.
class ServiceTest : public ::testing::Test {
 protected:
  static constexpr auto kShortLimit = std::chrono::milliseconds(300);

  void Serve(mock::Scenario scenario) {
    auto started = mock::MockService::Start(std::move(scenario));
    ASSERT_TRUE(started) << started.error().message();
    mock_ = std::move(*started);
  }

  Client MakeClient(std::string token = "tok-1", std::string suffix = "") const {
    ClientOptions options;
    options.request_limit = kShortLimit;
    return NewClient(mock_->BaseURL() + suffix, std::move(token), options);
  }

  mock::RecordedRequest OnlyRequest() const {
    auto requests = mock_->Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? mock::RecordedRequest{} : requests.front();
  }

  std::unique_ptr<mock::MockService> mock_;
};

// Sets an environment variable for a test's length (nullptr: removes it),
// where both HTTP libraries read it; the old value comes back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
#ifdef _WIN32
    _putenv_s(name_.c_str(), value != nullptr ? value : "");  // empty removes it
#else
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

// Whether a chunked body that the server cut short is reported as a failure.
// libcurl reports it; Wine's WinHTTP takes the body for complete when the
// connection had closed before the read.
inline bool CutChunkedBodyIsReported() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
#else
  return true;
#endif
}

inline mock::StreamStep EventStep(std::string kind, std::string data) {
  mock::StreamStep step;
  step.kind = mock::StreamStep::Kind::kEvent;
  step.event = std::move(kind);
  step.data = std::move(data);
  return step;
}

inline mock::StreamStep Step(mock::StreamStep::Kind kind, int ms = 0, std::string text = "") {
  mock::StreamStep step;
  step.kind = kind;
  step.ms = ms;
  step.raw = text;
  step.tool_call_id = text;
  return step;
}

}  // namespace dozurazi::client::testing
