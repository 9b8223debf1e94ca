#include "client/endpoint_check.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <optional>
#include <string>

#include "client/http_transfer.h"
#include "core/unicode_text.h"

namespace dozurazi::client {
namespace {

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The host as written between "://" and the path, without user and port;
// nullopt when the text has no "://" at all (left to the URL parser).
// libcurl reads "http:///x" as the host "x", so an empty host has to be
// caught here, before it turns into a misleading lookup error.
std::optional<std::string_view> WrittenHost(std::string_view endpoint) {
  size_t scheme_end = endpoint.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view authority = endpoint.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (core::EqualFoldASCII(host, "localhost")) return true;
  std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

core::Status CheckEndpoint(std::string_view endpoint, std::string_view request_url,
                           bool sends_token) {
  // Without the HTTP library nothing can be sent; the transfer reports that.
  if (!TransportAvailable()) return {};
  auto parts = ParseURL(request_url);
  if (!parts) return core::Fail("invalid endpoint " + Quoted(endpoint) + ": not a URL");
  if (parts->scheme != "http" && parts->scheme != "https") return {};
  if (auto written = WrittenHost(endpoint); parts->host.empty() || (written && written->empty())) {
    return core::Fail("invalid endpoint " + Quoted(endpoint) + ": no host");
  }
  if (sends_token && parts->scheme == "http" && !IsLoopbackHost(parts->host)) {
    return core::Fail("endpoint " + Quoted(endpoint) +
                      " uses plain http: https is required to send the API token "
                      "(http is allowed only to localhost)");
  }
  return {};
}

}  // namespace dozurazi::client
