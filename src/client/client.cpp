#include "client/client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "client/debug_trace.h"
#include "client/endpoint_check.h"
#include "client/http_transfer.h"
#include "config/stream_idle_setting.h"
#include "core/build_info.h"

namespace dozurazi::client {
namespace {

[[maybe_unused]] std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A body read for an error message is cut here: a hostile or broken service
// could otherwise send one without end.
constexpr size_t kMaxErrorBodyBytes = 64 << 10;
// A validation answer is a few hundred bytes.
constexpr size_t kMaxAnswerBodyBytes = 1 << 20;

// Reads the body into `out`, at most `limit` bytes; true when it was longer.
// What was read before a failure stays in `out`.
core::Result<bool> ReadBounded(HttpTransfer& transfer, const core::Context& ctx, std::string& out,
                               size_t limit) {
  while (out.size() <= limit) {
    auto more = transfer.ReadBody(ctx, out);
    if (!more) return core::Fail(more.error());
    if (!*more) return false;
  }
  out.resize(limit);
  return true;
}

// "unexpected status %d: %s" with the first kMaxErrorBodyBytes of the body;
// a read failure is ignored and what was read is used.
core::Error UnexpectedStatus(long status, HttpTransfer& transfer, const core::Context& ctx) {
  std::string body;
  auto cut = ReadBounded(transfer, ctx, body, kMaxErrorBodyBytes);
  if (cut && *cut) body += "... [cut at " + std::to_string(kMaxErrorBodyBytes) + " bytes]";
  return core::Error("unexpected status " + std::to_string(status) + ": " + body);
}

// What the --debug line names of a request; taken before the request moves
// into its transfer.
struct ExchangeName {
  std::string method;
  std::string url;
};

ExchangeName NameOf(const HttpRequest& request) {
  return {request.method, request.url};
}

// AwaitStatus, and with --debug one line about the exchange.
core::Result<long> AwaitStatusTraced(HttpTransfer& transfer, const core::Context& ctx,
                                     const ExchangeName& name, const TransportOptions& options) {
  if (!DebugTraceOn()) return transfer.AwaitStatus(ctx);
  const auto start = std::chrono::steady_clock::now();
  core::Result<long> status = transfer.AwaitStatus(ctx);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  DebugTrace(DescribeExchange(name.method, name.url, status, elapsed,
                              DescribeTransport(name.url, options, core::ProcessEnvironment())));
  return status;
}

}  // namespace

ClientOptions DefaultClientOptions() {
  ClientOptions options;
#ifndef _WIN32
  // OpenSSL's variables. On Windows the transport trusts the Windows
  // certificate store alone (WinHTTP takes no certificate file), as every
  // program there does; a variable some other installer left behind must not
  // stop every request.
  options.ca_file = EnvOrEmpty("SSL_CERT_FILE");
  options.ca_dir = EnvOrEmpty("SSL_CERT_DIR");
#endif
  options.stream_idle_limit = config::StreamIdleTimeout();
  return options;
}

Client::Client(std::string base_url, std::string api_token, ClientOptions options)
    : base_url_(std::move(base_url)),
      api_token_(std::move(api_token)),
      stream_idle_limit_(options.stream_idle_limit) {
  streaming_.ca_file = std::move(options.ca_file);
  streaming_.ca_dir = std::move(options.ca_dir);
  streaming_.user_agent = std::string("dozurazi/") + core::kVersion;
  ordinary_ = streaming_;
  ordinary_.total_limit = options.request_limit;
}

Client NewClient(std::string base_url, std::string api_token, ClientOptions options) {
  return Client(std::move(base_url), std::move(api_token), std::move(options));
}

HttpRequest Client::Request(std::string method, std::string_view path, bool with_token) const {
  HttpRequest request;
  request.method = std::move(method);
  // Appended as it stands: a base URL ending in "/" gives a doubled slash.
  request.url = base_url_ + std::string(path);
  if (with_token) request.headers.emplace_back("Authorization", "Bearer " + api_token_);
  return request;
}

core::Result<std::unique_ptr<HttpTransfer>> Client::Open(HttpRequest request,
                                                         const TransportOptions& options) const {
  bool sends_token = std::ranges::any_of(
      request.headers, [](const auto& header) { return header.first == "Authorization"; });
  if (auto checked = CheckEndpoint(base_url_, request.url, sends_token); !checked) {
    return core::Fail(checked.error());
  }
  return HttpTransfer::Open(std::move(request), options);
}

core::Result<AuthValidateResponse> Client::ValidateToken(const core::Context& ctx) const {
  return CheckToken(ctx).answer;
}

TokenCheck Client::CheckToken(const core::Context& ctx) const {
  auto failed = [](core::Error error, TokenFailure kind) {
    return TokenCheck{.answer = core::Fail(std::move(error)), .failure = kind, .reason = {}};
  };
  HttpRequest http = Request("GET", "/cli/auth/validate", true);
  const ExchangeName name = NameOf(http);
  auto transfer = Open(std::move(http), ordinary_);
  if (!transfer) {
    return failed(core::Wrap("creating request", transfer.error()), TokenFailure::kOther);
  }
  auto status = AwaitStatusTraced(**transfer, ctx, name, ordinary_);
  if (!status) {
    // No answer at all: the token was never judged.
    TokenCheck check =
        failed(core::Wrap("sending request", status.error()), TokenFailure::kUnreachable);
    check.reason = "could not reach " + base_url_ + ": " + status.error().message();
    return check;
  }
  if (*status == 401)
    return failed(core::Error("invalid or expired API token"), TokenFailure::kRejected);
  if (*status != 200)
    return failed(UnexpectedStatus(*status, **transfer, ctx), TokenFailure::kOther);
  std::string body;
  auto cut = ReadBounded(**transfer, ctx, body, kMaxAnswerBodyBytes);
  if (!cut) return failed(core::Wrap("decoding response", cut.error()), TokenFailure::kOther);
  if (*cut) {
    return failed(core::Error("decoding response: body larger than " +
                              std::to_string(kMaxAnswerBodyBytes) + " bytes"),
                  TokenFailure::kOther);
  }
  auto decoded = DecodeAuthValidateResponse(body);
  if (!decoded)
    return failed(core::Wrap("decoding response", decoded.error()), TokenFailure::kOther);
  return TokenCheck{.answer = std::move(*decoded), .failure = TokenFailure::kNone, .reason = {}};
}

core::Status Client::SubmitToolResult(const core::Context& ctx,
                                      const ToolResultRequest& request) const {
  HttpRequest http = Request("POST", "/cli/tool-result", true);
  http.headers.emplace_back("Content-Type", "application/json");
  http.body = EncodeToolResultRequest(request);
  const ExchangeName name = NameOf(http);
  auto transfer = Open(std::move(http), ordinary_);
  if (!transfer) return core::Fail(core::Wrap("creating request", transfer.error()));
  auto status = AwaitStatusTraced(**transfer, ctx, name, ordinary_);
  if (!status) return core::Fail(core::Wrap("sending request", status.error()));
  if (*status == 200) return {};
  return core::Fail(UnexpectedStatus(*status, **transfer, ctx));
}

core::Status Client::HealthCheck(const core::Context& ctx) const {
  HttpRequest http = Request("GET", "/health", false);
  const ExchangeName name = NameOf(http);
  auto transfer = Open(std::move(http), ordinary_);
  if (!transfer) return core::Fail(core::Wrap("creating request", transfer.error()));
  auto status = AwaitStatusTraced(**transfer, ctx, name, ordinary_);
  if (!status) return core::Fail(core::Wrap("API unreachable", status.error()));
  if (*status != 200) return core::Fail("API returned status " + std::to_string(*status));
  return {};
}

core::Result<std::unique_ptr<EventStream>> Client::StreamChat(const core::Context& ctx,
                                                              const ChatRequest& request) const {
  auto body = EncodeChatRequest(request);
  if (!body) return core::Fail(core::Wrap("marshaling request", body.error()));
  HttpRequest http = Request("POST", "/cli/chat", true);
  http.headers.emplace_back("Content-Type", "application/json");
  http.headers.emplace_back("Accept", "text/event-stream");
  http.headers.emplace_back("Cache-Control", "no-cache");
  http.body = std::move(*body);
  const ExchangeName name = NameOf(http);
  auto opened = Open(std::move(http), streaming_);
  if (!opened) return core::Fail(core::Wrap("creating request", opened.error()));
  std::shared_ptr<HttpTransfer> transfer = std::move(*opened);
  auto status = AwaitStatusTraced(*transfer, ctx, name, streaming_);
  if (!status) return core::Fail(core::Wrap("sending request", status.error()));
  if (*status != 200) return core::Fail(UnexpectedStatus(*status, *transfer, ctx));

  auto queue = std::make_shared<EventQueue>(100, 1);
  auto [reader_ctx, stop_reader] = core::WithCancel(ctx);
  std::thread reader([reader_ctx = reader_ctx, transfer = std::move(transfer), queue,
                      idle_limit = stream_idle_limit_]() mutable {
    BodyReader read = [&transfer](const core::Context& c, std::string& out) {
      return transfer->ReadBody(c, out);
    };
    ReadEventStream(
        reader_ctx, read, queue, [&transfer] { transfer.reset(); }, idle_limit);
  });
  return std::make_unique<EventStream>(std::move(queue), std::move(stop_reader), std::move(reader));
}

}  // namespace dozurazi::client
