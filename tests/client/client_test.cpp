#include <gtest/gtest.h>

#include <thread>

#include "client/endpoint_check.h"
#include "core/build_info.h"
#include "service_fixture.h"

namespace dozurazi::client {
namespace {

using testing::ServiceTest;
using Clock = std::chrono::steady_clock;
const core::Context kBackground = core::Context::Background();

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

class ClientTest : public ServiceTest {};

TEST_F(ClientTest, ValidateTokenAnswersByStatus) {
  struct Case {
    mock::Reply reply;
    std::string want_error;  // empty: success
  } cases[] = {
      {{200, R"({"user_email":"a@b.c","account_uuid":"u1"} {"more":1})"}, ""},
      {{401, "whatever the body"}, "invalid or expired API token"},
      {{403, "forbidden: no seat"}, "unexpected status 403: forbidden: no seat"},
      {{500, "boom\n"}, "unexpected status 500: boom\n"},
      {{200, ""}, "decoding response: unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    mock::Scenario s;
    s.validate = c.reply;
    Serve(s);
    auto r = MakeClient().ValidateToken(kBackground);
    if (c.want_error.empty()) {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(r->UserEmail, "a@b.c");
      EXPECT_EQ(r->AccountUUID, "u1");
    } else {
      ASSERT_FALSE(r) << c.reply.status;
      EXPECT_EQ(r.error().message(), c.want_error);
    }
  }
}

// A token the service turned down is told apart from a service that could not
// be asked, so the user is not sent to log in again over a network fault.
TEST_F(ClientTest, CheckTokenTellsARejectionFromAnUnreachableService) {
  struct Case {
    int status;
    TokenFailure failure;
  } answered[] = {
      {200, TokenFailure::kNone}, {401, TokenFailure::kRejected}, {500, TokenFailure::kOther}};
  for (const Case& c : answered) {
    mock::Scenario s;
    s.validate = {c.status, R"({"user_email":"a@b.c"})"};
    Serve(s);
    TokenCheck check = MakeClient().CheckToken(kBackground);
    EXPECT_EQ(check.failure, c.failure) << c.status;
    EXPECT_EQ(check.answer.has_value(), c.status == 200) << c.status;
    EXPECT_EQ(check.reason, "") << c.status;
  }
  // Nothing listens on the mock's port once it is gone.
  Serve({});
  const std::string gone = mock_->BaseURL();
  mock_.reset();
  TokenCheck refused = NewClient(gone, "tok").CheckToken(kBackground);
  EXPECT_EQ(refused.failure, TokenFailure::kUnreachable);
  EXPECT_TRUE(refused.reason.starts_with("could not reach " + gone + ": ")) << refused.reason;
  EXPECT_GT(refused.reason.size(), ("could not reach " + gone + ": ").size());
}

TEST_F(ClientTest, ValidateTokenLooksUpTheBearerToken) {
  mock::Scenario s;
  s.tokens["good"] = R"({"account_name":"Acme"})";
  Serve(s);
  EXPECT_EQ(MakeClient("good").ValidateToken(kBackground).value().AccountName, "Acme");
  EXPECT_EQ(MakeClient("bad").ValidateToken(kBackground).error().message(),
            "invalid or expired API token");
}

TEST_F(ClientTest, RequestsCarryTheirMethodPathAndHeaders) {
  Serve({});
  Client client = MakeClient("secret-token");
  ASSERT_TRUE(client.ValidateToken(kBackground));
  ASSERT_TRUE(client.HealthCheck(kBackground));
  ASSERT_TRUE(client.SubmitToolResult(kBackground, NewToolResultRequest("c1", "out", 2, "")));
  auto requests = mock_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string agent = std::string("dozurazi/") + core::kVersion;

  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/cli/auth/validate");
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer secret-token");
  EXPECT_EQ(requests[0].Header("User-Agent"), agent);

  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].path, "/health");
  EXPECT_FALSE(requests[1].HasHeader("Authorization"));

  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].path, "/cli/tool-result");
  EXPECT_EQ(requests[2].Header("Authorization"), "Bearer secret-token");
  EXPECT_EQ(requests[2].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[2].body, R"({"tool_call_id":"c1","result":"out","exit_code":2})");
}

TEST_F(ClientTest, BaseURLIsJoinedWithoutNormalising) {
  Serve({});
  Client client = MakeClient("t", "/");
  EXPECT_TRUE(client.BaseURL().ends_with("/"));
  EXPECT_TRUE(client.HasToken());
  EXPECT_FALSE(MakeClient("").HasToken());
  auto r = client.ValidateToken(kBackground);
  EXPECT_EQ(OnlyRequest().path, "//cli/auth/validate");
  EXPECT_EQ(r.error().message(), "unexpected status 404: 404 page not found");
}

TEST_F(ClientTest, HealthCheckAndToolResultStatusTexts) {
  mock::Scenario s;
  s.health = {503, "down"};
  s.tool_result = {500, "could not store"};
  Serve(s);
  Client client = MakeClient();
  EXPECT_EQ(client.HealthCheck(kBackground).error().message(), "API returned status 503");
  EXPECT_EQ(client.SubmitToolResult(kBackground, {}).error().message(),
            "unexpected status 500: could not store");
}

TEST_F(ClientTest, RequestLimitEndsASlowAnswerWhateverTheCallersDeadline) {
  mock::Scenario s;
  s.validate.delay_ms = 5000;
  s.health.never = true;
  Serve(s);
  Client client = MakeClient();
  auto validated = client.ValidateToken(kBackground);
  ASSERT_FALSE(validated);
  EXPECT_TRUE(validated.error().message().starts_with("sending request: "))
      << validated.error().message();
  EXPECT_TRUE(Contains(validated.error().message(), "timeout")) << validated.error().message();

  auto [ctx, cancel] = core::WithTimeout(kBackground, std::chrono::seconds(60));
  auto health = client.HealthCheck(ctx);
  ASSERT_FALSE(health);
  EXPECT_TRUE(health.error().message().starts_with("API unreachable: "))
      << health.error().message();
  EXPECT_TRUE(Contains(health.error().message(), "timeout")) << health.error().message();
}

TEST_F(ClientTest, CancellingTheContextAbortsAWaitingRequestAtOnce) {
  mock::Scenario s;
  s.validate.never = true;
  Serve(s);
  ClientOptions options;  // the real 30-second limit: only cancellation can end it
  Client client = NewClient(mock_->BaseURL(), "t", options);
  auto [ctx, cancel] = core::WithCancel(kBackground);
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel();
  });
  auto start = Clock::now();
  auto r = client.ValidateToken(ctx);
  auto took = Clock::now() - start;
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().IsCanceled());
  EXPECT_TRUE(r.error().message().starts_with("sending request: ")) << r.error().message();
  EXPECT_TRUE(r.error().message().ends_with("context canceled")) << r.error().message();
  // Well under curl's own one-second wait: the cancellation woke the transfer.
  EXPECT_LT(took, std::chrono::milliseconds(600));
}

TEST_F(ClientTest, TransportFailuresNameTheirCause) {
  Serve({});
  int port = mock_->Port();
  mock_->Stop();
  mock_.reset();
  ClientOptions options;
  options.request_limit = kShortLimit;
  struct {
    std::string base;
    std::string want;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(port), "connection refused"},
      {"https://no-such-host.invalid", "no such host"},
  };
  for (const auto& c : cases) {
    Client client = NewClient(c.base, "t", options);
    auto validated = client.ValidateToken(kBackground);
    ASSERT_FALSE(validated);
    EXPECT_TRUE(validated.error().message().starts_with("sending request: "));
    EXPECT_TRUE(Contains(validated.error().message(), c.want)) << validated.error().message();
    auto health = client.HealthCheck(kBackground);
    EXPECT_TRUE(health.error().message().starts_with("API unreachable: "));
    EXPECT_TRUE(Contains(health.error().message(), c.want)) << health.error().message();
    EXPECT_FALSE(Contains(validated.error().message(), "Bearer"));
  }
}

// Where the token may go is settled before any lookup or connection: the
// refused hosts here do not resolve, so a connection attempt would show as a
// lookup error instead.
TEST_F(ClientTest, TokenGoesOverPlainHttpOnlyToThisMachine) {
  const std::string https_required =
      " uses plain http: https is required to send the API token (http is allowed only to "
      "localhost)";
  struct {
    std::string base;
    std::string want;  // the error after "creating request: "
  } cases[] = {
      {"http://api.example.invalid", "endpoint \"http://api.example.invalid\"" + https_required},
      {"HTTP://Api.Example.Invalid/v1/",
       "endpoint \"HTTP://Api.Example.Invalid/v1/\"" + https_required},
      {"http://localhost.example.invalid",
       "endpoint \"http://localhost.example.invalid\"" + https_required},
      {"http://127.0.0.1@api.example.invalid",
       "endpoint \"http://127.0.0.1@api.example.invalid\"" + https_required},
      {"http:///x", "invalid endpoint \"http:///x\": no host"},
      {"https://", "invalid endpoint \"https://\": no host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    Client client = NewClient(c.base, "secret", {});
    auto validated = client.ValidateToken(kBackground);
    ASSERT_FALSE(validated);
    EXPECT_EQ(validated.error().message(), "creating request: " + c.want);
    auto stream = client.StreamChat(kBackground, ChatRequest{.Message = "m"});
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().message(), "creating request: " + c.want);
    auto posted = client.SubmitToolResult(kBackground, NewToolResultRequest("c", "r", 0, ""));
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().message(), "creating request: " + c.want);
  }
  // The health check carries no token, so plain http to any host may be asked.
  auto health = NewClient("http://api.example.invalid", "secret", {}).HealthCheck(kBackground);
  ASSERT_FALSE(health);
  EXPECT_TRUE(Contains(health.error().message(), "no such host")) << health.error().message();
}

// Both HTTP libraries read the proxy from the environment: it carries a
// request for another host, and no_proxy sends that host around it.
TEST_F(ClientTest, ProxyFromTheEnvironment) {
  Serve({});
  testing::ScopedVariable proxy("http_proxy", mock_->BaseURL().c_str());
  testing::ScopedVariable no_proxy("no_proxy", nullptr);
  testing::ScopedVariable no_proxy_upper("NO_PROXY", nullptr);
  Client remote = NewClient("http://api.example.invalid", "t", {});
  auto health = remote.HealthCheck(kBackground);
  ASSERT_FALSE(health);
  EXPECT_EQ(health.error().message(), "API returned status 404");
  auto sent = OnlyRequest();
  // The whole URL, as a proxy is asked; WinHTTP spells out the default port.
  EXPECT_TRUE(sent.path == "http://api.example.invalid/health" ||
              sent.path == "http://api.example.invalid:80/health")
      << sent.path;
  EXPECT_EQ(sent.Header("Host"), "api.example.invalid");

  testing::ScopedVariable listed("no_proxy", "example.invalid");
  auto direct = remote.HealthCheck(kBackground);
  ASSERT_FALSE(direct);
  EXPECT_TRUE(Contains(direct.error().message(), "no such host")) << direct.error().message();
  EXPECT_EQ(mock_->Requests().size(), 1u);
}

// Plain http goes only to this machine; a proxy in between would carry the
// token over the network in the clear.
TEST_F(ClientTest, LoopbackIsNeverReachedThroughAProxy) {
  Serve({});
  auto proxy = mock::MockService::Start({});
  ASSERT_TRUE(proxy) << proxy.error().message();
  testing::ScopedVariable http("http_proxy", (*proxy)->BaseURL().c_str());
  testing::ScopedVariable https("https_proxy", (*proxy)->BaseURL().c_str());
  testing::ScopedVariable no_proxy("no_proxy", nullptr);
  testing::ScopedVariable no_proxy_upper("NO_PROXY", nullptr);
  auto r = MakeClient().ValidateToken(kBackground);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(mock_->Requests().size(), 1u);
  EXPECT_TRUE((*proxy)->Requests().empty());
}

TEST(LoopbackHost, OnlyThisMachine) {
  for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.255.0.9", "[::1]", "::1",
                           "[::ffff:127.0.0.1]"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  for (const char* host : {"", "128.0.0.1", "10.0.0.1", "localhost.evil", "[::2]",
                           "[::ffff:10.0.0.1]", "127.0.0.1.evil", "0x7f.1"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

TEST_F(ClientTest, ErrorBodiesAreCutForTheMessage) {
  const std::string body(200 * 1024, 'b');
  mock::Scenario s;
  s.validate = mock::Reply{500, body};
  Serve(s);
  auto r = MakeClient().ValidateToken(kBackground);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "unexpected status 500: " + body.substr(0, 65536) + "... [cut at 65536 bytes]");
}

TEST_F(ClientTest, MalformedBaseURLFailsWhileCreatingTheRequest) {
  for (const char* base : {"ftp://example.com", "::not a url", ""}) {
    auto r = NewClient(base, "t").ValidateToken(kBackground);
    ASSERT_FALSE(r) << base;
    EXPECT_TRUE(r.error().message().starts_with("creating request: ")) << r.error().message();
  }
}

}  // namespace
}  // namespace dozurazi::client
