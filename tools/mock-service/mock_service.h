#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "scenario.h"

namespace dozurazi::mock {

// One request as the mock received it.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header, matched without regard to case; empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct MockOptions {
  std::string host = "127.0.0.1";
  int port = 0;          // 0: any free port
  std::string tls_cert;  // both set: HTTPS
  std::string tls_key;
  std::string record_path;  // when set, one JSON line per request is appended
};

// A scriptable stand-in for the hosted service, listening on its own thread.
// It answers the four endpoints from its Scenario, records every request and
// plays chat streams step by step (events, raw bytes, delays, stalls, dropped
// connections, waiting for a tool result).
class MockService {
 public:
  static core::Result<std::unique_ptr<MockService>> Start(Scenario scenario,
                                                          MockOptions options = {});
  ~MockService();
  MockService(const MockService&) = delete;
  MockService& operator=(const MockService&) = delete;

  int Port() const;
  // "http://host:port" or "https://host:port".
  std::string BaseURL() const;

  void SetScenario(Scenario scenario);
  std::vector<RecordedRequest> Requests() const;
  // Waits until at least `count` requests were recorded.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

  // Ends every held request and stops listening; also done by the destructor.
  void Stop();

  struct Impl;

 private:
  explicit MockService(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace dozurazi::mock
