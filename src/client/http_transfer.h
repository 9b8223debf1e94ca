#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace dozurazi::client {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for POST
};

// The pieces of a URL that decide where a request goes, as the HTTP library
// that makes the connection reads them (libcurl; WinHTTP on Windows); the
// scheme in lower case.
struct UrlParts {
  std::string scheme;
  std::string host;  // an IPv6 address keeps its brackets; empty when none
};

// Fails with "parse \"URL\": invalid URL" when the HTTP library cannot read it.
core::Result<UrlParts> ParseURL(std::string_view url);

// Whether the HTTP library is there: libcurl is loaded on first use and may
// be missing, WinHTTP is part of the system. Without it nothing can be sent,
// and HttpTransfer::Open says why.
bool TransportAvailable();

// How one transfer is carried out; the same for every request of one client.
struct TransportOptions {
  // Limit on the whole exchange (connecting, sending, reading the whole
  // body); zero means none, so only the caller's context bounds it.
  std::chrono::milliseconds total_limit{0};
  // Trusted certificates in place of the system store, when not empty. The
  // Windows transport trusts only the system store and refuses both.
  std::string ca_file;
  std::string ca_dir;
  std::string user_agent;
};

// One HTTP exchange. Ending the caller's context wakes any wait in it at once
// (libcurl: a multi handle driven on the calling thread; WinHTTP: its
// asynchronous mode). Not thread-safe; it may move between threads.
class HttpTransfer {
 public:
  // Checks the URL and prepares the transfer; the errors are those of
  // building a request (a malformed URL, an unsupported scheme, no libcurl,
  // an option the platform's HTTP library cannot honour).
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
  struct Impl;
  explicit HttpTransfer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

inline core::Status HttpTransfer::ReadAll(const core::Context& ctx, std::string& out) {
  for (;;) {
    auto more = ReadBody(ctx, out);
    if (!more) return core::Fail(more.error());
    if (!*more) return {};
  }
}

}  // namespace dozurazi::client
