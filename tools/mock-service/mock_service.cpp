#include "mock_service.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "core/unicode_text.h"

namespace dozurazi::mock {

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (core::EqualFoldASCII(key, name)) return value;
  }
  return "";
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return std::ranges::any_of(headers,
                             [&](const auto& h) { return core::EqualFoldASCII(h.first, name); });
}

struct MockService::Impl {
  MockOptions options;
  std::unique_ptr<httplib::Server> server;
  std::thread listener;
  int port = 0;

  mutable std::mutex mu;
  mutable std::condition_variable changed;
  Scenario scenario;
  size_t next_chat = 0;
  std::vector<RecordedRequest> requests;
  std::set<std::string> tool_results;  // tool_call_id values received
  bool stopping = false;

  // Sleeps up to `ms` (0: without end) or until `done` holds or the mock stops;
  // true unless it stopped.
  template <typename Done>
  bool WaitFor(int ms, Done done) {
    std::unique_lock lock(mu);
    auto pred = [&] { return stopping || done(); };
    if (ms <= 0) {
      changed.wait(lock, pred);
    } else {
      changed.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }
    return !stopping;
  }
  bool Sleep(int ms) {
    return ms <= 0 || WaitFor(ms, [] { return false; });
  }

  void Record(const httplib::Request& req) {
    RecordedRequest r{req.method, req.path, {}, req.body};
    for (const auto& [key, value] : req.headers) {
      // The server library adds the socket's addresses as headers; they were not sent.
      if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" ||
          key == "LOCAL_PORT") {
        continue;
      }
      r.headers.emplace_back(key, value);
    }
    if (req.method == "POST" && req.path == "/cli/tool-result") {
      try {
        auto body = nlohmann::json::parse(req.body);
        if (body.contains("tool_call_id") && body["tool_call_id"].is_string()) {
          std::lock_guard lock(mu);
          tool_results.insert(body["tool_call_id"].get<std::string>());
        }
      } catch (const nlohmann::json::exception&) {
        // A malformed body is recorded all the same.
      }
    }
    if (!options.record_path.empty()) AppendRecord(r);
    std::lock_guard lock(mu);
    requests.push_back(std::move(r));
    changed.notify_all();
  }

  void AppendRecord(const RecordedRequest& r) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [key, value] : r.headers) headers[key] = value;
    nlohmann::json line = {
        {"method", r.method}, {"path", r.path}, {"headers", headers}, {"body", r.body}};
    std::lock_guard lock(mu);
    std::ofstream out(options.record_path, std::ios::app);
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }

  void Answer(const Reply& reply, httplib::Response& res) {
    if (reply.never) {
      WaitFor(0, [] { return false; });
    } else {
      Sleep(reply.delay_ms);
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
  }

  void HandleValidate(const httplib::Request& req, httplib::Response& res) {
    Scenario s = Current();
    if (s.tokens.empty()) return Answer(s.validate, res);
    std::string auth = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    auto it =
        auth.starts_with(kBearer) ? s.tokens.find(auth.substr(kBearer.size())) : s.tokens.end();
    if (it == s.tokens.end()) {
      return Answer(Reply{401, R"({"error":"invalid token"})"}, res);
    }
    Reply ok = s.validate;
    ok.status = 200;
    ok.body = it->second;
    Answer(ok, res);
  }

  void HandleChat(httplib::Response& res) {
    ChatScript chat = NextChat();
    if (chat.headers_never) {
      WaitFor(0, [] { return false; });
    } else {
      Sleep(chat.headers_delay_ms);
    }
    if (chat.status != 200) {
      res.status = chat.status;
      res.set_content(chat.body, "text/plain");
      return;
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    auto steps = std::make_shared<std::vector<StreamStep>>(std::move(chat.steps));
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, steps, index = size_t{0}](size_t, httplib::DataSink& sink) mutable {
          // One step per call; returning false drops the connection mid-body.
          if (index >= steps->size()) {
            sink.done();
            return true;
          }
          return Play((*steps)[index++], sink);
        });
  }

  bool Write(httplib::DataSink& sink, const std::string& bytes) {
    return bytes.empty() || sink.write(bytes.data(), bytes.size());
  }

  bool Play(const StreamStep& step, httplib::DataSink& sink) {
    switch (step.kind) {
      case StreamStep::Kind::kEvent:
        // Each event is followed by a comment in a chunk of its own: Wine's
        // WinHTTP hands over the end of a chunk only once the next chunk's
        // header has come, so without it an event before a pause or a stall
        // would reach the Windows client late or never. SSE readers skip
        // comments.
        return Write(sink, EventBytes(step.event, step.data)) && Write(sink, ":\n\n");
      case StreamStep::Kind::kRaw:
        return Write(sink, step.raw);
      case StreamStep::Kind::kDelay:
        return Sleep(step.ms);
      case StreamStep::Kind::kWaitToolResult:
        return WaitFor(step.ms, [&] { return tool_results.count(step.tool_call_id) > 0; });
      case StreamStep::Kind::kStall:
        WaitFor(step.ms, [] { return false; });
        return false;
      case StreamStep::Kind::kDrop:
        return false;
    }
    return false;
  }

  Scenario Current() {
    std::lock_guard lock(mu);
    return scenario;
  }

  ChatScript NextChat() {
    std::lock_guard lock(mu);
    if (scenario.chats.empty()) {
      ChatScript done;
      done.steps.push_back(StreamStep{StreamStep::Kind::kEvent, "done", "{}", "", 0, ""});
      return done;
    }
    size_t i = std::min(next_chat, scenario.chats.size() - 1);
    ++next_chat;
    return scenario.chats[i];
  }

  void Route(const httplib::Request& req, httplib::Response& res) {
    Record(req);
    const std::string& p = req.path;
    if (req.method == "GET" && p == "/cli/auth/validate") return HandleValidate(req, res);
    if (req.method == "POST" && p == "/cli/tool-result") return Answer(Current().tool_result, res);
    if (req.method == "GET" && p == "/health") return Answer(Current().health, res);
    if (req.method == "POST" && p == "/cli/chat") return HandleChat(res);
    res.status = 404;
    res.set_content("404 page not found", "text/plain");
  }
};

core::Result<std::unique_ptr<MockService>> MockService::Start(Scenario scenario,
                                                              MockOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->scenario = std::move(scenario);
  impl->options = std::move(options);
  bool tls = !impl->options.tls_cert.empty() || !impl->options.tls_key.empty();
  if (tls) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    impl->server = std::make_unique<httplib::SSLServer>(impl->options.tls_cert.c_str(),
                                                        impl->options.tls_key.c_str());
#else
    return core::Fail("mock service: built without TLS");
#endif
  } else {
    impl->server = std::make_unique<httplib::Server>();
  }
  if (!impl->server->is_valid())
    return core::Fail("mock service: cannot load the TLS certificate or key");
  Impl* raw = impl.get();
  auto route = [raw](const httplib::Request& req, httplib::Response& res) { raw->Route(req, res); };
  impl->server->Get(".*", route);
  impl->server->Post(".*", route);
  // Held requests (stalls, waits) each keep a worker; one request per
  // connection lets Stop end without waiting out idle keep-alive connections.
  impl->server->new_task_queue = [] { return new httplib::ThreadPool(64); };
  impl->server->set_keep_alive_max_count(1);
  impl->server->set_read_timeout(2, 0);
  int port =
      impl->options.port == 0
          ? impl->server->bind_to_any_port(impl->options.host)
          : (impl->server->bind_to_port(impl->options.host, impl->options.port) ? impl->options.port
                                                                                : -1);
  if (port <= 0) return core::Fail("mock service: cannot listen on " + impl->options.host);
  impl->port = port;
  impl->listener = std::thread([raw] { raw->server->listen_after_bind(); });
  // A stop before the loop runs would be lost and leave the listener running.
  while (!impl->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_ptr<MockService>(new MockService(std::move(impl)));
}

MockService::MockService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MockService::~MockService() {
  Stop();
}

void MockService::Stop() {
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->stopping) return;
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->server->stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

int MockService::Port() const {
  return impl_->port;
}

std::string MockService::BaseURL() const {
  bool tls = !impl_->options.tls_cert.empty();
  return std::string(tls ? "https://" : "http://") + impl_->options.host + ":" +
         std::to_string(impl_->port);
}

void MockService::SetScenario(Scenario scenario) {
  std::lock_guard lock(impl_->mu);
  impl_->scenario = std::move(scenario);
  impl_->next_chat = 0;
}

std::vector<RecordedRequest> MockService::Requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

bool MockService::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mu);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

}  // namespace dozurazi::mock
