#include "client/client.h"

#include <cstdlib>

#include "client/http_transfer.h"
#include "core/build_info.h"

namespace dozurazi::client {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

core::Error UnexpectedStatus(long status, std::string_view body) {
  return core::Error("unexpected status " + std::to_string(status) + ": " + std::string(body));
}

}  // namespace

ClientOptions DefaultClientOptions() {
  ClientOptions options;
  options.ca_file = EnvOrEmpty("SSL_CERT_FILE");
  options.ca_dir = EnvOrEmpty("SSL_CERT_DIR");
  return options;
}

Client::Client(std::string base_url, std::string api_token, ClientOptions options)
    : base_url_(std::move(base_url)), api_token_(std::move(api_token)) {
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

core::Result<AuthValidateResponse> Client::ValidateToken(const core::Context& ctx) const {
  auto transfer = HttpTransfer::Open(Request("GET", "/cli/auth/validate", true), ordinary_);
  if (!transfer) return core::Fail(core::Wrap("creating request", transfer.error()));
  auto status = (*transfer)->AwaitStatus(ctx);
  if (!status) return core::Fail(core::Wrap("sending request", status.error()));
  if (*status == 401) return core::Fail("invalid or expired API token");
  std::string body;
  auto read = (*transfer)->ReadAll(ctx, body);
  if (*status != 200)
    return core::Fail(UnexpectedStatus(*status, body));  // a cut body is used as read
  if (!read) return core::Fail(core::Wrap("decoding response", read.error()));
  auto decoded = DecodeAuthValidateResponse(body);
  if (!decoded) return core::Fail(core::Wrap("decoding response", decoded.error()));
  return decoded;
}

core::Status Client::SubmitToolResult(const core::Context& ctx,
                                      const ToolResultRequest& request) const {
  HttpRequest http = Request("POST", "/cli/tool-result", true);
  http.headers.emplace_back("Content-Type", "application/json");
  http.body = EncodeToolResultRequest(request);
  auto transfer = HttpTransfer::Open(std::move(http), ordinary_);
  if (!transfer) return core::Fail(core::Wrap("creating request", transfer.error()));
  auto status = (*transfer)->AwaitStatus(ctx);
  if (!status) return core::Fail(core::Wrap("sending request", status.error()));
  if (*status == 200) return {};
  std::string body;
  (void)(*transfer)->ReadAll(ctx, body);
  return core::Fail(UnexpectedStatus(*status, body));
}

core::Status Client::HealthCheck(const core::Context& ctx) const {
  auto transfer = HttpTransfer::Open(Request("GET", "/health", false), ordinary_);
  if (!transfer) return core::Fail(core::Wrap("creating request", transfer.error()));
  auto status = (*transfer)->AwaitStatus(ctx);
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
  auto opened = HttpTransfer::Open(std::move(http), streaming_);
  if (!opened) return core::Fail(core::Wrap("creating request", opened.error()));
  std::shared_ptr<HttpTransfer> transfer = std::move(*opened);
  auto status = transfer->AwaitStatus(ctx);
  if (!status) return core::Fail(core::Wrap("sending request", status.error()));
  if (*status != 200) {
    std::string text;
    (void)transfer->ReadAll(ctx, text);
    return core::Fail(UnexpectedStatus(*status, text));
  }

  auto queue = std::make_shared<EventQueue>(100, 1);
  auto [reader_ctx, stop_reader] = core::WithCancel(ctx);
  std::thread reader([reader_ctx = reader_ctx, transfer = std::move(transfer), queue]() mutable {
    BodyReader read = [&transfer](const core::Context& c, std::string& out) {
      return transfer->ReadBody(c, out);
    };
    ReadEventStream(reader_ctx, read, queue, [&transfer] { transfer.reset(); });
  });
  return std::make_unique<EventStream>(std::move(queue), std::move(stop_reader), std::move(reader));
}

}  // namespace dozurazi::client
