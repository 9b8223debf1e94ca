#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "client/api_types.h"
#include "client/event_stream.h"
#include "client/http_transfer.h"
#include "core/context.h"
#include "core/error.h"

namespace dozurazi::client {

struct ClientOptions {
  // Limit on each ordinary request (not the chat stream), covering
  // connecting, sending and reading the whole answer.
  std::chrono::milliseconds request_limit{std::chrono::seconds(30)};
  // Trusted certificates in place of the system store, when not empty.
  std::string ca_file;
  std::string ca_dir;
  // How long the chat stream may stay silent after its headers; zero: no limit.
  std::chrono::milliseconds stream_idle_limit{kDefaultStreamIdleLimit};
};

// The options every command uses: the 30-second limit, SSL_CERT_FILE /
// SSL_CERT_DIR when they are set, and the global setting
// `stream_idle_timeout`.
ClientOptions DefaultClientOptions();

// Why a token check failed, told apart for the user: the service said no, or
// it could not be asked at all (name lookup, proxy, TLS, connection, time-out).
enum class TokenFailure { kNone, kRejected, kUnreachable, kOther };

struct TokenCheck {
  core::Result<AuthValidateResponse> answer;
  TokenFailure failure = TokenFailure::kNone;
  // For kUnreachable: "could not reach ENDPOINT: why".
  std::string reason;
};

// The service client. Immutable after construction; any number of tasks may
// use one Client at the same time. The token is never part of an error text.
class Client {
 public:
  Client(std::string base_url, std::string api_token, ClientOptions options);

  core::Result<AuthValidateResponse> ValidateToken(const core::Context& ctx) const;
  // ValidateToken with the kind of failure.
  TokenCheck CheckToken(const core::Context& ctx) const;
  core::Status SubmitToolResult(const core::Context& ctx, const ToolResultRequest& request) const;
  core::Status HealthCheck(const core::Context& ctx) const;
  // Opens the turn's event stream. `ctx` bounds the whole turn: its end aborts
  // the request and the reader.
  core::Result<std::unique_ptr<EventStream>> StreamChat(const core::Context& ctx,
                                                        const ChatRequest& request) const;

  const std::string& BaseURL() const { return base_url_; }
  bool HasToken() const { return !api_token_.empty(); }
  // The token the requests carry, so output of local commands can be scrubbed of it.
  const std::string& APIToken() const { return api_token_; }

 private:
  HttpRequest Request(std::string method, std::string_view path, bool with_token) const;
  // The endpoint checks, then the transfer: nothing is sent to a URL without
  // a host, and the token never over plain http but to this machine.
  core::Result<std::unique_ptr<HttpTransfer>> Open(HttpRequest request,
                                                   const TransportOptions& options) const;

  std::string base_url_;
  std::string api_token_;
  TransportOptions ordinary_;   // with the request limit
  TransportOptions streaming_;  // bounded by the caller's context only
  std::chrono::milliseconds stream_idle_limit_;
};

Client NewClient(std::string base_url, std::string api_token,
                 ClientOptions options = DefaultClientOptions());

}  // namespace dozurazi::client
