#include "client/debug_trace.h"

#include <gtest/gtest.h>

namespace dozurazi::client {
namespace {

TEST(DebugTraceTest, TransportNamesTheProxyButNeverItsPassword) {
  TransportOptions system_store;
  TransportOptions own_ca;
  own_ca.ca_file = "/etc/ca.pem";
  own_ca.ca_dir = "/etc/certs";
  const struct {
    const char* url;
    core::EnvMap env;
    const TransportOptions& options;
    std::string want;
  } cases[] = {
      {"https://api.example.com", {}, system_store, "proxy: none; CA: the system store"},
      {"https://api.example.com",
       {{"https_proxy", "http://ops:hunter2@proxy.corp:3128"}},
       own_ca,
       "proxy: http://proxy.corp:3128 (from https_proxy); CA: file /etc/ca.pem, directory "
       "/etc/certs"},
      {"https://api.example.com",
       {{"https_proxy", "http://proxy.corp:3128"}, {"no_proxy", "example.com"}},
       system_store,
       "proxy: none (direct); CA: the system store"},
      {"http://127.0.0.1:8080",
       {{"http_proxy", "http://proxy.corp:3128"}},
       system_store,
       "proxy: none (direct); CA: the system store"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeTransport(c.url, c.options, c.env), c.want) << c.url;
  }
  std::string unusable = DescribeTransport("https://api.example.com", system_store,
                                           {{"https_proxy", "socks5://ops:hunter2@proxy.corp"}});
  EXPECT_TRUE(unusable.starts_with("proxy: unusable (")) << unusable;
  EXPECT_EQ(unusable.find("hunter2"), std::string::npos) << unusable;
}

TEST(DebugTraceTest, ExchangeLineHasStatusOrErrorAndNoControls) {
  using std::chrono::milliseconds;
  EXPECT_EQ(DescribeExchange("GET", "https://h/cli/auth/validate", 401L, milliseconds(85), "t"),
            "GET https://h/cli/auth/validate -> 401 in 85 ms (t)");
  EXPECT_EQ(DescribeExchange("POST", "https://h/cli/chat", core::Fail("connection refused\x1b[2J"),
                             milliseconds(3), "t"),
            "POST https://h/cli/chat -> failed after 3 ms: connection refused?[2J (t)");
}

}  // namespace
}  // namespace dozurazi::client
