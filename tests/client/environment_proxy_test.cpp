#include "client/environment_proxy.h"

#include <gtest/gtest.h>

namespace dozurazi::client {
namespace {

TEST(NoProxy, MatchesAsLibcurlReadsTheList) {
  struct {
    const char* list;
    const char* host;
    bool want;
  } cases[] = {
      {"*", "api.example.com", true},
      {" * ", "10.0.0.1", true},
      {"example.com", "example.com", true},
      {"example.com", "api.example.com", true},
      {".example.com", "example.com", true},
      {".example.com", "api.example.com", true},
      {"com", "api.example.com", true},
      {"example.com", "badexample.com", false},
      {"api.example.com", "example.com", false},
      {"Example.COM", "API.example.com.", true},
      {"a.test, example.com", "x.example.com", true},
      {"a.test b.test", "b.test", true},
      {"a.test,,b.test", "c.test", false},
      {"10.0.0.1", "10.0.0.1", true},
      {"0.0.1", "10.0.0.1", false},
      {"10.0.0.0/8", "10.1.2.3", false},
      {"[fe80::1]", "[FE80::1]", true},
      {"fe80::1", "[fe80::1]", true},
      {"", "example.com", false},
      {"*.example.com", "api.example.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoProxyMatches(c.list, c.host), c.want) << c.list << " / " << c.host;
  }
}

TEST(ChooseProxy, ReadsTheVariablesOfTheScheme) {
  struct Case {
    core::EnvMap env;
    const char* scheme;
    const char* host;
    ProxySource want;
    std::string proxy = "";  // "variable host:port user:password" for kEnvironment
  } cases[] = {
      {{}, "https", "api.example.com", ProxySource::kSystem},
      {{{"https_proxy", "http://p.test:3128"}},
       "https",
       "api.example.com",
       ProxySource::kEnvironment,
       "https_proxy p.test:3128 :"},
      {{{"HTTPS_PROXY", "p.test"}},
       "https",
       "api.example.com",
       ProxySource::kEnvironment,
       "HTTPS_PROXY p.test:1080 :"},
      {{{"https_proxy", ""}, {"HTTPS_PROXY", "HTTP://q.test:1/ignored"}},
       "https",
       "api.example.com",
       ProxySource::kEnvironment,
       "HTTPS_PROXY q.test:1 :"},
      {{{"https_proxy", "http://u%3Aser:p%40ss@[fd00::1]:8080"}},
       "https",
       "api.example.com",
       ProxySource::kEnvironment,
       "https_proxy [fd00::1]:8080 u:ser:p@ss"},
      {{{"http_proxy", "p.test:8080"}},
       "http",
       "api.example.com",
       ProxySource::kEnvironment,
       "http_proxy p.test:8080 :"},
      // The upper-case name is not read for plain http, nor http_proxy for https.
      {{{"HTTP_PROXY", "p.test:8080"}}, "http", "api.example.com", ProxySource::kSystem},
      {{{"http_proxy", "p.test:8080"}}, "https", "api.example.com", ProxySource::kSystem},
      {{{"https_proxy", "p.test"}, {"no_proxy", "example.com"}},
       "https",
       "api.example.com",
       ProxySource::kDirect},
      {{{"https_proxy", "p.test"}, {"NO_PROXY", "*"}},
       "https",
       "api.example.com",
       ProxySource::kDirect},
      {{{"https_proxy", "p.test"}, {"no_proxy", "other.test"}},
       "https",
       "api.example.com",
       ProxySource::kEnvironment,
       "https_proxy p.test:1080 :"},
      // This machine is reached directly, whatever is set.
      {{{"http_proxy", "p.test"}}, "http", "127.0.0.1", ProxySource::kDirect},
      {{{"https_proxy", "p.test"}}, "https", "LOCALHOST", ProxySource::kDirect},
      {{}, "http", "[::1]", ProxySource::kDirect},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
    auto got = ChooseProxy(c.scheme, c.host, c.env);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->source, c.want);
    if (c.want != ProxySource::kEnvironment) continue;
    const EnvironmentProxy& p = got->proxy;
    EXPECT_EQ(
        p.variable + " " + p.host + ":" + std::to_string(p.port) + " " + p.user + ":" + p.password,
        c.proxy);
  }
}

TEST(ChooseProxy, UnusableProxyURLsFailNamingTheVariableNotTheValue) {
  struct {
    const char* value;
    const char* want;
  } cases[] = {
      {"socks5://u:secret@p.test:1080",
       "proxy from https_proxy: the scheme \"socks5\" is not supported (only http:// proxies "
       "are)"},
      {"https://u:secret@p.test", "proxy from https_proxy: the scheme \"https\" is not supported"},
      {"http://u:secret@:8080", "proxy from https_proxy: no host"},
      {"http://u:secret@p.test:99999", "proxy from https_proxy: invalid port"},
      {"http://u:secret@p.test:80x", "proxy from https_proxy: invalid port"},
      {"http://u:secret@[::1", "proxy from https_proxy: unclosed [ in the host"},
  };
  for (const auto& c : cases) {
    auto got = ChooseProxy("https", "api.example.com", {{"https_proxy", c.value}});
    ASSERT_FALSE(got) << c.value;
    EXPECT_TRUE(got.error().message().starts_with(c.want)) << got.error().message();
    EXPECT_EQ(got.error().message().find("secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace dozurazi::client
