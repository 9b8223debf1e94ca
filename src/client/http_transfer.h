#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace dozurazi::client {

struct CurlApi;

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for POST
};

// The pieces of a URL that decide where a request goes, as libcurl (which
// makes the connection) reads them; the scheme in lower case.
struct UrlParts {
  std::string scheme;
  std::string host;  // an IPv6 address keeps its brackets; empty when none
};

// Fails with "parse \"URL\": invalid URL" when libcurl cannot read it.
core::Result<UrlParts> ParseURL(std::string_view url);

// How one transfer is carried out; the same for every request of one client.
struct TransportOptions {
  // Limit on the whole exchange (connecting, sending, reading the whole
  // body); zero means none, so only the caller's context bounds it.
  std::chrono::milliseconds total_limit{0};
  // Trusted certificates in place of the system store, when not empty.
  std::string ca_file;
  std::string ca_dir;
  std::string user_agent;
};

// One HTTP exchange driven on the calling thread through a curl multi handle,
// so that ending the caller's context wakes the wait at once instead of at
// curl's next progress check. Not thread-safe; it may move between threads.
class HttpTransfer {
 public:
  // Checks the URL and prepares the transfer; the errors are those of
  // building a request (a malformed URL, an unsupported scheme, no libcurl).
  static core::Result<std::unique_ptr<HttpTransfer>> Open(HttpRequest request,
                                                          const TransportOptions& options);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Sends the request and waits for the final status line and headers.
  core::Result<long> AwaitStatus(const core::Context& ctx);

  // Appends the next piece of the body to `out`; false once the body ended.
  core::Result<bool> ReadBody(const core::Context& ctx, std::string& out);

  // Appends the rest of the body to `out`; what was read stays there on failure.
  core::Status ReadAll(const core::Context& ctx, std::string& out);

 private:
  struct Waker;
  HttpTransfer(const CurlApi* api, HttpRequest request, std::string host,
               const TransportOptions& options);
  core::Status Configure();
  template <typename Ready>
  core::Status Drive(const core::Context& ctx, Ready ready);
  void CollectFinished();
  core::Error DescribeFailure(int code) const;
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  const CurlApi* api_;
  HttpRequest request_;
  std::string host_;
  TransportOptions options_;
  void* easy_ = nullptr;
  void* multi_ = nullptr;
  void* header_list_ = nullptr;
  std::shared_ptr<Waker> waker_;
  std::string pending_body_;
  bool headers_done_ = false;
  bool finished_ = false;
  bool added_ = false;
  core::Error failure_;
  bool failed_ = false;
  char error_buffer_[256] = {};
};

}  // namespace dozurazi::client
