#include "client/http_transfer.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "client/curl_api.h"
#include "client/endpoint_check.h"
#include "client/http_transfer_errors.h"
#include "core/duration.h"

namespace dozurazi::client {
namespace {

// Upper bound on one wait inside curl; cancellation wakes it sooner.
constexpr int kPollMs = 1000;

CURL* Easy(void* p) {
  return static_cast<CURL*>(p);
}
CURLM* Multi(void* p) {
  return static_cast<CURLM*>(p);
}

std::string ErrnoText(long err) {
  switch (err) {
    case ECONNREFUSED:
      return "connection refused";
    case ECONNRESET:
      return "connection reset by peer";
    case ETIMEDOUT:
      return "timeout";
    case ENETUNREACH:
      return "network is unreachable";
    case EHOSTUNREACH:
      return "no route to host";
    default: {
      std::string text = std::strerror(static_cast<int>(err));
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(text[0]));
      return text;
    }
  }
}

// Lets a context callback wake the transfer's wait; disarmed before the
// multi handle goes, since a callback may still be running on another thread.
struct Waker {
  std::mutex mu;
  const CurlApi* api = nullptr;
  CURLM* multi = nullptr;
  void Wake() {
    std::lock_guard lock(mu);
    if (multi != nullptr) api->multi_wakeup(multi);
  }
  void Disarm() {
    std::lock_guard lock(mu);
    multi = nullptr;
  }
};

}  // namespace

struct HttpTransfer::Impl {
  Impl(const CurlApi* api, HttpRequest request, std::string host, const TransportOptions& options);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  core::Status Configure();
  template <typename Ready>
  core::Status Drive(const core::Context& ctx, Ready ready);
  void CollectFinished();
  core::Error DescribeFailure(int code) const;
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  core::Result<long> AwaitStatus(const core::Context& ctx);
  core::Result<bool> ReadBody(const core::Context& ctx, std::string& out);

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

bool TransportAvailable() {
  return LoadCurl().has_value();
}

core::Result<UrlParts> ParseURL(std::string_view url_text) {
  auto api = LoadCurl();
  if (!api) return core::Fail(api.error());
  const CurlApi& c = **api;
  CURLU* url = c.url();
  if (url == nullptr) return core::Fail("out of memory");
  UrlParts parts;
  std::string text(url_text);
  CURLUcode uc = c.url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (uc == CURLUE_OK) {
    char* part = nullptr;
    if (c.url_get(url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) parts.scheme = part;
    c.free(part);
    part = nullptr;
    if (c.url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK) parts.host = part;
    c.free(part);
  }
  c.url_cleanup(url);
  if (uc != CURLUE_OK) return core::Fail(InvalidURLError(url_text));
  return parts;
}

core::Result<std::unique_ptr<HttpTransfer>> HttpTransfer::Open(HttpRequest request,
                                                               const TransportOptions& options) {
  auto api = LoadCurl();
  if (!api) return core::Fail(api.error());
  auto parts = ParseURL(request.url);
  if (!parts) return core::Fail(parts.error());
  if (auto st = CheckScheme(parts->scheme); !st) return core::Fail(st.error());
  std::string host = parts->host;
  auto impl = std::make_unique<Impl>(*api, std::move(request), host, options);
  if (auto st = impl->Configure(); !st) return core::Fail(st.error());
  return std::unique_ptr<HttpTransfer>(new HttpTransfer(std::move(impl)));
}

HttpTransfer::HttpTransfer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpTransfer::~HttpTransfer() = default;

core::Result<long> HttpTransfer::AwaitStatus(const core::Context& ctx) {
  return impl_->AwaitStatus(ctx);
}

core::Result<bool> HttpTransfer::ReadBody(const core::Context& ctx, std::string& out) {
  return impl_->ReadBody(ctx, out);
}

HttpTransfer::Impl::Impl(const CurlApi* api, HttpRequest request, std::string host,
                         const TransportOptions& options)
    : api_(api),
      request_(std::move(request)),
      host_(std::move(host)),
      options_(options),
      waker_(std::make_shared<Waker>()) {}

HttpTransfer::Impl::~Impl() {
  waker_->Disarm();
  if (added_) api_->multi_remove_handle(Multi(multi_), Easy(easy_));
  if (easy_ != nullptr) api_->easy_cleanup(Easy(easy_));
  if (multi_ != nullptr) api_->multi_cleanup(Multi(multi_));
  if (header_list_ != nullptr) api_->slist_free_all(static_cast<curl_slist*>(header_list_));
}

core::Status HttpTransfer::Impl::Configure() {
  const CurlApi& c = *api_;
  easy_ = c.easy_init();
  multi_ = c.multi_init();
  if (easy_ == nullptr || multi_ == nullptr) return core::Fail("initialising libcurl failed");
  CURL* e = Easy(easy_);
  curl_slist* list = nullptr;
  std::string line;
  for (const auto& [name, value] : request_.headers) {
    line.assign(name).append(": ").append(value);
    list = c.slist_append(list, line.c_str());
  }
  // No "100 Continue" round trip before large bodies.
  list = c.slist_append(list, "Expect:");
  header_list_ = list;

  c.easy_setopt(e, CURLOPT_URL, request_.url.c_str());
  c.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer_);
  c.easy_setopt(e, CURLOPT_HTTPHEADER, list);
  c.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  c.easy_setopt(e, CURLOPT_WRITEDATA, this);
  c.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  c.easy_setopt(e, CURLOPT_HEADERDATA, this);
  c.easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  // This machine is reached directly. Plain http is allowed only to
  // loopback; through an http_proxy the token would cross the network in
  // the clear to a host the user never named as the endpoint.
  if (IsLoopbackHost(host_)) c.easy_setopt(e, CURLOPT_NOPROXY, "*");
  if (!options_.user_agent.empty())
    c.easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());
  if (options_.total_limit.count() > 0) {
    c.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_limit.count()));
  }
  if (!options_.ca_file.empty()) c.easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
  if (!options_.ca_dir.empty()) c.easy_setopt(e, CURLOPT_CAPATH, options_.ca_dir.c_str());
  if (request_.method == "POST") {
    c.easy_setopt(e, CURLOPT_POST, 1L);
    c.easy_setopt(e, CURLOPT_POSTFIELDS, request_.body.data());
    c.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
  } else if (request_.method == "GET") {
    c.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    c.easy_setopt(e, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
  }
  if (c.multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    return core::Fail("initialising libcurl failed");
  }
  added_ = true;
  std::lock_guard lock(waker_->mu);
  waker_->api = api_;
  waker_->multi = Multi(multi_);
  return {};
}

size_t HttpTransfer::Impl::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Impl*>(self);
  t->headers_done_ = true;
  t->pending_body_.append(data, size * count);
  return size * count;
}

size_t HttpTransfer::Impl::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Impl*>(self);
  size_t n = size * count;
  std::string_view line(data, n);
  if (line == "\r\n" || line == "\n") {
    // The end of one header block; informational (1xx) blocks come before the real one.
    long status = 0;
    t->api_->easy_getinfo(Easy(t->easy_), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) t->headers_done_ = true;
  }
  return n;
}

template <typename Ready>
core::Status HttpTransfer::Impl::Drive(const core::Context& ctx, Ready ready) {
  auto wake = ctx.OnDone([waker = waker_] { waker->Wake(); });
  while (!ready()) {
    if (finished_) {
      if (failed_) return core::Fail(failure_);
      return {};
    }
    if (ctx.Done()) return core::Fail(ctx.Err());
    int running = 0;
    if (CURLMcode mc = api_->multi_perform(Multi(multi_), &running); mc != CURLM_OK) {
      return core::Fail("transfer failed (curl multi error " + std::to_string(mc) + ")");
    }
    CollectFinished();
    if (ready() || finished_) continue;
    api_->multi_poll(Multi(multi_), nullptr, 0, kPollMs, nullptr);
  }
  return {};
}

void HttpTransfer::Impl::CollectFinished() {
  int left = 0;
  while (CURLMsg* msg = api_->multi_info_read(Multi(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    finished_ = true;
    if (msg->data.result != CURLE_OK) {
      failed_ = true;
      failure_ = DescribeFailure(msg->data.result);
    }
  }
}

core::Error HttpTransfer::Impl::DescribeFailure(int code) const {
  long os_errno = 0;
  api_->easy_getinfo(Easy(easy_), CURLINFO_OS_ERRNO, &os_errno);
  std::string detail =
      error_buffer_[0] != '\0' ? error_buffer_ : api_->easy_strerror(CURLcode(code));
  std::string cause;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      cause = "lookup " + host_ + ": no such host";
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
      cause = "proxy lookup failed: no such host (" + detail + ")";
      break;
    case CURLE_COULDNT_CONNECT:
      cause = "connect: " + (os_errno != 0 ? ErrnoText(os_errno) : detail);
      break;
    case CURLE_OPERATION_TIMEDOUT:
      cause = options_.total_limit.count() > 0 ? "timeout: no complete response within " +
                                                     core::FormatDuration(options_.total_limit)
                                               : "timeout: " + detail;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      cause = "TLS certificate not trusted: " + detail;
      break;
    case CURLE_SSL_CONNECT_ERROR:
      cause = "TLS handshake failed: " + detail;
      break;
    case CURLE_PARTIAL_FILE:
      cause = "unexpected EOF: the connection closed before the response was complete";
      break;
    case CURLE_GOT_NOTHING:
      cause = "EOF: the connection closed without a response";
      break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      cause = os_errno != 0 ? ErrnoText(os_errno) : detail;
      break;
    default:
      cause = detail;
  }
  return RequestError(request_, cause);
}

core::Result<long> HttpTransfer::Impl::AwaitStatus(const core::Context& ctx) {
  if (auto st = Drive(ctx, [this] { return headers_done_; }); !st) return core::Fail(st.error());
  long status = 0;
  api_->easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status);
  if (!headers_done_ && status == 0) {
    return core::Fail(RequestError(request_, "EOF: the connection closed without a response"));
  }
  return status;
}

core::Result<bool> HttpTransfer::Impl::ReadBody(const core::Context& ctx, std::string& out) {
  auto st = Drive(ctx, [this] { return !pending_body_.empty(); });
  if (!pending_body_.empty()) {
    // Bytes that arrived before a failure are still handed out; the failure
    // shows on the next call.
    // The usual caller hands an empty buffer: take the bytes without a copy.
    if (out.empty()) {
      out.swap(pending_body_);
    } else {
      out.append(pending_body_);
    }
    pending_body_.clear();
    return true;
  }
  if (!st) return core::Fail(st.error());
  return false;
}

}  // namespace dozurazi::client
