#pragma once

#include <gtest/gtest.h>

#include <memory>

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
