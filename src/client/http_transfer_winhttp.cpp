// The HTTP exchange on Windows, through WinHTTP in its asynchronous mode.
//
// Each transfer has a thread of its own that makes every call on the request
// handle; the caller's thread hands it one operation at a time and waits for
// WinHTTP's callback. So the caller's context or the time limit can end that
// wait at once: the caller returns, and the transfer's thread closes the
// handle, which aborts the operation in flight. Calls are kept off the
// caller's thread because WinHTTP does not always return at once from an
// asynchronous call (Wine's reads a chunked body's next chunk header inside
// WinHttpReadData, and closing the handle does not wake that read); and only
// the transfer's thread touches the request handle, so a handle is never
// closed under a call about to use it, whose value WinHTTP could by then
// have given to another request.

#include <windows.h>
#include <winhttp.h>
// After windows.h, which must come first.
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "client/environment_proxy.h"
#include "client/http_transfer.h"
#include "client/http_transfer_errors.h"
#include "core/duration.h"
#include "core/unicode_text.h"
#include "core/wide_text.h"

namespace dozurazi::client {
namespace {

using Clock = std::chrono::steady_clock;

// The most asked of one WinHttpReadData; whatever is available below it is
// handed over as it is, so a stream's events arrive as they are sent.
constexpr DWORD kMaxPiece = 64 << 10;

// WinHTTP's messages live in winhttp.dll, not in the system's table; some
// builds of it (Wine's) have none, and then the code is named.
std::string ErrorText(DWORD code) {
  const bool own = code >= WINHTTP_ERROR_BASE && code < WINHTTP_ERROR_BASE + 1000;
  wchar_t* buffer = nullptr;
  HMODULE module = own ? GetModuleHandleW(L"winhttp.dll") : nullptr;
  DWORD n = 0;
  if (module != nullptr) {
    n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       module, code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                       reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  }
  std::string text;
  if (n != 0 && buffer != nullptr) {
    text = core::Narrow(std::wstring_view(buffer, n));
    LocalFree(buffer);
    while (!text.empty() &&
           (std::isspace(static_cast<unsigned char>(text.back())) != 0 || text.back() == '.')) {
      text.pop_back();
    }
  }
  if (text.empty()) {
    text = own ? "WinHTTP error " + std::to_string(code) : core::SystemErrorText(code);
  }
  // "Connection reset" reads on after a colon as "connection reset"; a name
  // such as "WinHTTP" keeps its capitals.
  if (text.size() > 1 && std::islower(static_cast<unsigned char>(text[1])) != 0) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

bool IsSchemeText(std::string_view scheme) {
  if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) return false;
  return std::ranges::all_of(scheme, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
}

// A URL as WinHTTP reads it. The host the endpoint check judges is the host
// the connection is made to: both come from here.
struct CrackedUrl {
  std::string scheme;  // lower case
  std::string host;    // an IPv6 address in brackets
  std::wstring connect_host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query; the fragment is never sent
  bool secure = false;
};

// nullopt when WinHTTP cannot read the text; a scheme it does not speak
// gives just the scheme, so the caller can name it.
std::optional<CrackedUrl> Crack(std::string_view text) {
  // Read up to a NUL, as libcurl reads the same text on Linux.
  std::wstring wide = core::Widen(text.substr(0, text.find('\0')));
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) {
    if (GetLastError() != ERROR_WINHTTP_UNRECOGNIZED_SCHEME) return std::nullopt;
    size_t sep = text.find("://");
    if (sep == std::string_view::npos || !IsSchemeText(text.substr(0, sep))) return std::nullopt;
    CrackedUrl other;
    other.scheme = core::ToLowerASCII(text.substr(0, sep));
    return other;
  }
  CrackedUrl url;
  url.scheme = core::ToLowerASCII(core::Narrow({parts.lpszScheme, parts.dwSchemeLength}));
  url.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  url.port = parts.nPort;
  std::wstring_view host(parts.lpszHostName, parts.dwHostNameLength);
  if (host.starts_with(L'[')) {
    // An IPv6 literal: taken from where WinHTTP found the host, to its
    // closing bracket, with the port after it. Some WinHTTP versions (Wine's)
    // stop such a host at its first colon.
    std::wstring_view rest(parts.lpszHostName);
    size_t close = rest.find(L']');
    if (close == std::wstring_view::npos) return std::nullopt;
    std::wstring address(rest.substr(1, close - 1));
    in6_addr parsed{};
    if (InetPtonW(AF_INET6, address.c_str(), &parsed) != 1) return std::nullopt;
    url.connect_host = address;
    url.host = "[" + core::Narrow(address) + "]";
    rest.remove_prefix(close + 1);
    url.port = url.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (rest.starts_with(L':')) {
      rest.remove_prefix(1);
      size_t digits = rest.find_first_not_of(L"0123456789");
      std::wstring_view port = rest.substr(0, digits);
      if (port.size() > 5) return std::nullopt;
      if (!port.empty()) {
        unsigned long value = std::wcstoul(std::wstring(port).c_str(), nullptr, 10);
        if (value < 1 || value > 65535) return std::nullopt;
        url.port = static_cast<INTERNET_PORT>(value);
      }
    }
  } else {
    url.connect_host = host;
    url.host = core::Narrow(host);
    // As libcurl gives an IPv6 address, should WinHTTP hand one out bare.
    if (url.host.find(':') != std::string::npos) url.host = "[" + url.host + "]";
  }
  url.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  std::wstring_view extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  url.path += extra.substr(0, extra.find(L'#'));
  if (url.path.empty()) url.path = L"/";
  return url;
}

// The proxy variables, read one by one: Windows names are without letter
// case, so "https_proxy" is also "HTTPS_PROXY" (and "http_proxy" also
// "HTTP_PROXY", which no web server's CGI environment plants here).
core::EnvMap ProxyVariables() {
  core::EnvMap env;
  for (const wchar_t* name : {L"https_proxy", L"http_proxy", L"no_proxy"}) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) continue;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(n);
    env.emplace(core::Narrow(name), core::Narrow(value));
  }
  return env;
}

struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Everything the caller's thread, the transfer's thread and WinHTTP's
// callback share. WinHTTP may call back after WinHttpCloseHandle returned,
// until its HANDLE_CLOSING notification, and writes into `buffer` and reads
// `body` until then; so the callback holds this alive (`callback_hold`) until
// that notification, and the transfer's thread holds it until it ends.
struct Shared : std::enable_shared_from_this<Shared> {
  std::mutex mu;
  std::condition_variable changed;     // an operation ended, or the waiter's context did
  std::condition_variable jobs_ready;  // for the transfer's thread
  std::deque<std::function<void()>> jobs;
  bool quit = false;
  bool busy = false;    // an operation is in flight
  bool woken = false;   // the waiting call's context ended
  DWORD error = 0;      // how the last operation failed; 0 when it did not
  DWORD bytes = 0;      // what DATA_AVAILABLE or READ_COMPLETE reported, or the status code
  DWORD tls_flags = 0;  // the reasons SECURE_FAILURE gave
  std::string body;
  std::vector<char> buffer;
  std::shared_ptr<Shared> callback_hold;

  // Set up before the transfer's thread starts; afterwards only that thread
  // calls on the request, and whoever lets go of this last closes all three.
  Handle session;
  Handle connection;
  HINTERNET request = nullptr;

  // The request first, then its connection and session (members go in
  // reverse order).
  ~Shared() { CloseRequest(); }

  void CloseRequest() {
    // Cleared first: the closing notification may come before the call returns.
    if (HINTERNET handle = std::exchange(request, nullptr)) WinHttpCloseHandle(handle);
  }

  void Complete(DWORD failure, DWORD count) {
    std::lock_guard lock(mu);
    busy = false;
    error = failure;
    bytes = count;
    changed.notify_all();
  }

  void Post(std::function<void()> job) {
    std::lock_guard lock(mu);
    jobs.push_back(std::move(job));
    jobs_ready.notify_one();
  }

  // The transfer's thread: runs the jobs in order until told to quit, then
  // closes the request; whatever it was left waiting in is abandoned.
  static void Work(std::shared_ptr<Shared> self) {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(self->mu);
        self->jobs_ready.wait(lock, [&] { return self->quit || !self->jobs.empty(); });
        if (self->quit) break;
        job = std::move(self->jobs.front());
        self->jobs.pop_front();
      }
      job();
    }
    // The connection and session go with the last hold, after the request's
    // closing notification: closing them first could leave a notification
    // for a handle whose parents are gone.
    self->CloseRequest();
  }
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
  auto* shared = reinterpret_cast<Shared*>(context);
  if (shared == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE: {
      std::lock_guard lock(shared->mu);
      shared->tls_flags |= *static_cast<DWORD*>(info);
      break;
    }
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      shared->Complete(0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      shared->Complete(0, *static_cast<DWORD*>(info));
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      shared->Complete(0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      shared->Complete(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: {
      // The last word on this handle: the hold may be the last one.
      std::shared_ptr<Shared> hold;
      {
        std::lock_guard lock(shared->mu);
        hold = std::move(shared->callback_hold);
      }
      break;
    }
    default:
      break;
  }
}

constexpr DWORD kNotifications = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                 WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                                 WINHTTP_CALLBACK_FLAG_HANDLES;

template <typename T>
bool SetOption(HINTERNET handle, DWORD option, T value) {
  return WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

std::string TlsReasons(DWORD flags) {
  std::string out;
  auto add = [&](DWORD flag, std::string_view text) {
    if ((flags & flag) == 0) return;
    if (!out.empty()) out += "; ";
    out += text;
  };
  add(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA,
      "its issuer is not trusted by the Windows certificate store");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "it names another host");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, "it has expired or is not yet valid");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "it was revoked");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, "its revocation could not be checked");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE, "it is not meant for a server");
  add(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "it is invalid");
  return out;
}

}  // namespace

struct HttpTransfer::Impl {
  enum class State { kUnsent, kBody, kEnded, kFailed };

  ~Impl() {
    if (worker.joinable()) {
      {
        std::lock_guard lock(shared->mu);
        shared->quit = true;
        shared->jobs_ready.notify_one();
      }
      // Not joined: under Wine the thread can sit in a read until the server
      // sends more or hangs up, and it owns all it still touches.
      worker.detach();
    } else {
      // Opening failed on the way; nothing else uses the handle.
      shared->CloseRequest();
    }
  }

  core::Status Configure(const ProxyChoice& proxy);
  core::Result<long> AwaitStatus(const core::Context& ctx);
  core::Result<bool> ReadBody(const core::Context& ctx, std::string& out);

  // Hands `call` (a WinHTTP call on the request handle that completes
  // through the callback) to the transfer's thread and waits for it to
  // complete, for the context to end or for the time limit.
  core::Result<DWORD> Run(const core::Context& ctx, std::function<BOOL(HINTERNET)> call);
  // Ends the transfer with `error`, which every later call returns.
  core::Error Abandon(core::Error error);
  core::Error Describe(DWORD error) const;

  HttpRequest http;
  TransportOptions options;
  CrackedUrl url;
  std::string proxy_server;  // "host:port" of a proxy from the environment
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::thread worker;
  State state = State::kUnsent;
  long status = 0;
  core::Error failure;
  std::optional<Clock::time_point> deadline;
};

bool TransportAvailable() {
  return true;
}

core::Result<UrlParts> ParseURL(std::string_view url) {
  auto cracked = Crack(url);
  if (!cracked) return core::Fail(InvalidURLError(url));
  return UrlParts{cracked->scheme, cracked->host};
}

core::Result<std::unique_ptr<HttpTransfer>> HttpTransfer::Open(HttpRequest request,
                                                               const TransportOptions& options) {
  // WinHTTP verifies servers against the Windows certificate store alone;
  // quietly dropping a file the user named would trust what they did not mean.
  if (!options.ca_file.empty()) {
    return core::Fail("the CA file \"" + options.ca_file + "\"" +
                      " (SSL_CERT_FILE) cannot be used: on Windows only the Windows certificate "
                      "store is trusted; import the certificate there (certutil -user -addstore "
                      "Root FILE) and unset SSL_CERT_FILE");
  }
  if (!options.ca_dir.empty()) {
    return core::Fail("the CA folder \"" + options.ca_dir + "\"" +
                      " (SSL_CERT_DIR) cannot be used: on Windows only the Windows certificate "
                      "store is trusted; import the certificates there and unset SSL_CERT_DIR");
  }
  auto url = Crack(request.url);
  if (!url) return core::Fail(InvalidURLError(request.url));
  if (auto st = CheckScheme(url->scheme); !st) return core::Fail(st.error());
  auto proxy = ChooseProxy(url->scheme, url->host, ProxyVariables());
  if (!proxy) return core::Fail(proxy.error());
  auto impl = std::make_unique<Impl>();
  impl->http = std::move(request);
  impl->shared->body = std::move(impl->http.body);
  impl->options = options;
  impl->url = std::move(*url);
  if (auto st = impl->Configure(*proxy); !st) return core::Fail(st.error());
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

core::Status HttpTransfer::Impl::Configure(const ProxyChoice& proxy) {
  Handle& session = shared->session;
  Handle& connection = shared->connection;
  HINTERNET& request = shared->request;
  auto failed = [](std::string_view what) {
    return core::Fail("initialising WinHTTP failed (" + std::string(what) +
                      "): " + ErrorText(GetLastError()));
  };
  std::wstring agent = core::Widen(options.user_agent);
  const wchar_t* agent_text = agent.empty() ? nullptr : agent.c_str();
  // Where the request goes: this machine always directly; then the proxy the
  // environment names for the scheme (or none, when no_proxy lists the host),
  // as the Linux build and most command-line tools obey it, since a variable
  // set for this one program is the most specific wish; only without one the
  // user's Windows settings, automatic detection (WPAD) included.
  switch (proxy.source) {
    case ProxySource::kDirect:
      session.reset(WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
      break;
    case ProxySource::kEnvironment: {
      proxy_server = proxy.proxy.host + ":" + std::to_string(proxy.proxy.port);
      std::wstring server = core::Widen(proxy_server);
      session.reset(WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_NAMED_PROXY, server.c_str(),
                                WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
      break;
    }
    case ProxySource::kSystem:
      session.reset(WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                WINHTTP_FLAG_ASYNC));
      if (session == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        // Before Windows 8.1: the machine's static WinHTTP proxy setting.
        session.reset(WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                  WINHTTP_FLAG_ASYNC));
      }
      break;
  }
  if (session == nullptr) return failed("session");
  // No limits of WinHTTP's own (it would end a quiet stream after 30
  // seconds): the transfer's time limit and the caller's context bound it.
  WinHttpSetTimeouts(session.get(), 0, 0, 0, 0);
  // TLS 1.2 at least, as the Linux build's OpenSSL allows; 1.3 where the
  // system knows it.
  if (!SetOption(
          session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS,
          DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3})) {
    SetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS,
              DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2});
  }
  // The token must not travel to wherever a redirect points.
  if (!SetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY,
                 DWORD{WINHTTP_OPTION_REDIRECT_POLICY_NEVER})) {
    return failed("redirect policy");
  }

  connection.reset(WinHttpConnect(session.get(), url.connect_host.c_str(), url.port, 0));
  if (connection == nullptr) return failed("connection");
  std::wstring verb = core::Widen(http.method);
  request = WinHttpOpenRequest(connection.get(), verb.c_str(), url.path.c_str(), nullptr,
                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                               url.secure ? WINHTTP_FLAG_SECURE : 0);
  if (request == nullptr) return failed("request");
  // No cookies kept between requests, no redirects, and never the user's
  // Windows login offered to the service or a proxy.
  if (!SetOption(request, WINHTTP_OPTION_DISABLE_FEATURE,
                 DWORD{WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS}) ||
      !SetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY,
                 DWORD{WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH})) {
    return failed("request options");
  }
  if (url.secure) {
    // No client certificate from the user's store, even when the server asks.
    WinHttpSetOption(request, WINHTTP_OPTION_CLIENT_CERT_CONTEXT, WINHTTP_NO_CLIENT_CERT_CONTEXT,
                     0);
  }
  if (proxy.source == ProxySource::kEnvironment && !proxy.proxy.user.empty()) {
    // Sent up front as Basic, as libcurl does with credentials in the URL.
    std::wstring user = core::Widen(proxy.proxy.user);
    std::wstring password = core::Widen(proxy.proxy.password);
    if (!WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                               user.c_str(), password.c_str(), nullptr)) {
      return failed("proxy credentials");
    }
  }
  bool accept = false;
  for (const auto& [name, value] : http.headers) {
    accept = accept || core::EqualFoldASCII(name, "Accept");
    std::wstring line = core::Widen(name + ": " + value);
    if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return failed("header " + name);
    }
  }
  // libcurl sends this when the caller names nothing; the service sees the
  // same request from both builds: no Accept-Encoding either, so the body
  // comes as sent and nothing is decompressed on either side.
  if (!accept)
    WinHttpAddRequestHeaders(request, L"Accept: */*", DWORD(-1), WINHTTP_ADDREQ_FLAG_ADD);

  Shared* s = shared.get();
  if (!SetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, reinterpret_cast<DWORD_PTR>(s))) {
    return failed("context");
  }
  s->callback_hold = shared;
  if (WinHttpSetStatusCallback(request, OnStatus, kNotifications, 0) ==
      WINHTTP_INVALID_STATUS_CALLBACK) {
    s->callback_hold.reset();
    return failed("callback");
  }
  try {
    worker = std::thread(&Shared::Work, shared);
  } catch (const std::system_error& e) {
    return core::Fail(std::string("initialising WinHTTP failed (thread): ") + e.what());
  }
  return {};
}

core::Error HttpTransfer::Impl::Abandon(core::Error error) {
  if (state != State::kFailed && worker.joinable()) {
    // Aborts what is in flight on Windows; the callback still reports it,
    // to a transfer nobody waits for.
    shared->Post([s = shared.get()] { s->CloseRequest(); });
  }
  state = State::kFailed;
  failure = std::move(error);
  return failure;
}

core::Result<DWORD> HttpTransfer::Impl::Run(const core::Context& ctx,
                                            std::function<BOOL(HINTERNET)> call) {
  Shared* s = shared.get();
  {
    std::lock_guard lock(s->mu);
    s->busy = true;
    s->woken = false;
    s->error = 0;
    s->bytes = 0;
    // The callback may run inside the call, on the transfer's thread, so
    // the job holds no lock across it.
    s->jobs.push_back([s, call = std::move(call)] {
      if (!call(s->request)) s->Complete(GetLastError(), 0);
    });
    s->jobs_ready.notify_one();
  }
  enum class Outcome { kCompleted, kEnded, kTimedOut } outcome = Outcome::kCompleted;
  DWORD error = 0;
  DWORD bytes = 0;
  {
    auto wake = ctx.OnDone([s] {
      std::lock_guard lock(s->mu);
      s->woken = true;
      s->changed.notify_all();
    });
    std::unique_lock lock(s->mu);
    auto settled = [s] { return !s->busy || s->woken; };
    if (deadline) {
      if (!s->changed.wait_until(lock, *deadline, settled)) outcome = Outcome::kTimedOut;
    } else {
      s->changed.wait(lock, settled);
    }
    // An operation that completed counts, even if the context ended meanwhile.
    if (outcome == Outcome::kCompleted && s->busy) outcome = Outcome::kEnded;
    error = s->error;
    bytes = s->bytes;
    // `wake` goes after the lock: its destructor waits for a running callback.
    lock.unlock();
  }
  switch (outcome) {
    case Outcome::kEnded:
      return core::Fail(Abandon(ctx.Err()));
    case Outcome::kTimedOut:
      return core::Fail(Abandon(Describe(ERROR_WINHTTP_TIMEOUT)));
    case Outcome::kCompleted:
      break;
  }
  if (error != 0) return core::Fail(Abandon(Describe(error)));
  return bytes;
}

core::Result<long> HttpTransfer::Impl::AwaitStatus(const core::Context& ctx) {
  if (state == State::kFailed) return core::Fail(failure);
  if (state != State::kUnsent) return status;
  if (ctx.Done()) return core::Fail(ctx.Err());
  if (options.total_limit.count() > 0) deadline = Clock::now() + options.total_limit;
  Shared* s = shared.get();
  auto sent = Run(ctx, [s](HINTERNET request) {
    auto size = static_cast<DWORD>(s->body.size());
    return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              s->body.empty() ? nullptr : s->body.data(), size, size,
                              reinterpret_cast<DWORD_PTR>(s));
  });
  if (!sent) return core::Fail(sent.error());
  auto received =
      Run(ctx, [](HINTERNET request) { return WinHttpReceiveResponse(request, nullptr); });
  if (!received) return core::Fail(received.error());
  // The status line is at hand by now; asked on the transfer's thread like
  // every call on the handle, and completed here rather than by a callback.
  auto code = Run(ctx, [s](HINTERNET request) {
    DWORD value = 0;
    DWORD length = sizeof value;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &value, &length,
                             WINHTTP_NO_HEADER_INDEX)) {
      return FALSE;
    }
    s->Complete(0, value);
    return TRUE;
  });
  if (!code) return core::Fail(code.error());
  status = static_cast<long>(*code);
  state = State::kBody;
  return status;
}

core::Result<bool> HttpTransfer::Impl::ReadBody(const core::Context& ctx, std::string& out) {
  if (state == State::kUnsent) {
    if (auto st = AwaitStatus(ctx); !st) return core::Fail(st.error());
  }
  if (state == State::kFailed) return core::Fail(failure);
  if (state == State::kEnded) return false;
  if (ctx.Done()) return core::Fail(ctx.Err());
  if (deadline && Clock::now() >= *deadline) {
    return core::Fail(Abandon(Describe(ERROR_WINHTTP_TIMEOUT)));
  }
  // Whatever has arrived, without waiting for more: a stream's event must
  // not sit in a buffer until the next one comes.
  auto available =
      Run(ctx, [](HINTERNET request) { return WinHttpQueryDataAvailable(request, nullptr); });
  if (!available) return core::Fail(available.error());
  if (*available == 0) {
    state = State::kEnded;
    return false;
  }
  DWORD want = std::min(*available, kMaxPiece);
  // Resized only while nothing is in flight: no read writes into it now.
  shared->buffer.resize(want);
  Shared* s = shared.get();
  auto read = Run(ctx, [s, want](HINTERNET request) {
    return WinHttpReadData(request, s->buffer.data(), want, nullptr);
  });
  if (!read) return core::Fail(read.error());
  if (*read == 0) {
    state = State::kEnded;
    return false;
  }
  out.append(shared->buffer.data(), *read);
  return true;
}

core::Error HttpTransfer::Impl::Describe(DWORD error) const {
  std::string cause;
  DWORD tls_flags = 0;
  {
    std::lock_guard lock(shared->mu);
    tls_flags = shared->tls_flags;
  }
  const bool proxied = !proxy_server.empty();
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      cause = proxied ? "proxy lookup failed: no such host (" + proxy_server + ")"
                      : "lookup " + url.host + ": no such host";
      break;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      // WinHTTP gives one code for a refused, an unreachable and a timed-out
      // connection attempt.
      cause = "connect: connection refused or host unreachable";
      if (proxied) cause += " (proxy " + proxy_server + ")";
      break;
    case ERROR_WINHTTP_TIMEOUT:
      cause = options.total_limit.count() > 0 ? "timeout: no complete response within " +
                                                    core::FormatDuration(options.total_limit)
                                              : "timeout: " + ErrorText(error);
      break;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT: {
      std::string reasons = TlsReasons(tls_flags);
      if (!reasons.empty()) {
        cause = "TLS certificate not trusted: " + reasons;
      } else if (error == ERROR_WINHTTP_SECURE_FAILURE) {
        cause =
            "TLS handshake failed: the server's certificate or the secure channel was "
            "refused (" +
            ErrorText(error) + ")";
      } else {
        cause = "TLS certificate not trusted: " + ErrorText(error);
      }
      break;
    }
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      // Wine's WinHTTP reports an untrusted certificate this way too, with
      // no reasons.
      cause =
          "TLS handshake failed: the secure channel could not be set up or the server's "
          "certificate was refused (" +
          ErrorText(error) + ")";
      break;
    case ERROR_WINHTTP_SECURE_FAILURE_PROXY:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      cause = "TLS handshake failed: " + ErrorText(error);
      break;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      cause = state == State::kBody
                  ? "unexpected EOF: the connection closed before the response was complete"
                  : "EOF: the connection closed without a response";
      break;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      // Also what a connection closed before any answer gives.
      cause =
          "EOF or malformed HTTP response: the server closed the connection or sent no valid "
          "answer (" +
          ErrorText(error) + ")";
      break;
    default:
      cause = ErrorText(error);
  }
  return RequestError(http, cause);
}

}  // namespace dozurazi::client
