#pragma once

// The proxy the environment names for one request, read the way libcurl
// reads these variables, so a shell set up for the Linux build sends the
// Windows build the same way. Pure: the variables come in as a table.

#include <string>
#include <string_view>

#include "core/environment.h"
#include "core/error.h"

namespace dozurazi::client {

struct EnvironmentProxy {
  std::string
      variable;  // where it came from, for error texts (never the value: it may hold a password)
  std::string host;  // an IPv6 address keeps its brackets
  int port = 1080;   // libcurl's default when the variable names no port
  std::string user;  // percent-decoded; empty when the URL has none
  std::string password;
};

enum class ProxySource {
  kSystem,       // the environment names no proxy for this scheme
  kDirect,       // no proxy: the host is this machine, or no_proxy lists it
  kEnvironment,  // `proxy`
};

struct ProxyChoice {
  ProxySource source = ProxySource::kSystem;
  EnvironmentProxy proxy;
};

// For https: https_proxy, else HTTPS_PROXY; for http only http_proxy (the
// upper-case name can be planted by a web server's CGI environment, so
// libcurl ignores it too). An empty value counts as unset. A proxy that is
// set gives way to no_proxy / NO_PROXY. A loopback host never goes through
// any proxy, not even the system's: the token may travel over plain http
// only to this machine, and a proxy could not reach our loopback anyway.
// Fails, naming the variable, when its URL cannot be used: a scheme other
// than http://, no host, a bad port.
core::Result<ProxyChoice> ChooseProxy(std::string_view scheme, std::string_view host,
                                      const core::EnvMap& env);

// libcurl's reading of no_proxy: "*" alone matches every host; otherwise a
// list separated by commas or spaces, where a name matches itself and every
// name below it (a leading dot is ignored: ".example.com" and "example.com"
// both match "api.example.com") and an IP address only itself. Letter case
// and a trailing dot on the host are ignored. An address range written as
// CIDR, which libcurl also reads, matches nothing here.
bool NoProxyMatches(std::string_view no_proxy, std::string_view host);

}  // namespace dozurazi::client
