#include "client/environment_proxy.h"

#include <charconv>

#include "client/endpoint_check.h"
#include "core/unicode_text.h"

namespace dozurazi::client {
namespace {

// The first of `names` that is set to something.
const std::pair<const std::string, std::string>* FirstSet(
    const core::EnvMap& env, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    auto it = env.find(name);
    if (it != env.end() && !it->second.empty()) return &*it;
  }
  return nullptr;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexDigit(text[i + 1]);
      int lo = HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool LooksLikeAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

core::Result<EnvironmentProxy> ParseProxy(const std::string& variable, std::string_view text) {
  auto invalid = [&](std::string_view why) {
    return core::Fail("proxy from " + variable + ": " + std::string(why));
  };
  EnvironmentProxy proxy;
  proxy.variable = variable;
  text = core::TrimSpace(text);
  if (size_t sep = text.find("://"); sep != std::string_view::npos) {
    std::string scheme = core::ToLowerASCII(text.substr(0, sep));
    if (scheme != "http") {
      return invalid("the scheme \"" + scheme + "\" is not supported (only http:// proxies are)");
    }
    text.remove_prefix(sep + 3);
  }
  std::string_view authority = text.substr(0, text.find_first_of("/?#"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    size_t colon = userinfo.find(':');
    proxy.user = PercentDecoded(userinfo.substr(0, colon));
    if (colon != std::string_view::npos)
      proxy.password = PercentDecoded(userinfo.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  if (authority.starts_with('[')) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return invalid("unclosed [ in the host");
    proxy.host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return invalid("text after the host");
      port = rest.substr(1);
    }
  } else {
    size_t colon = authority.rfind(':');
    proxy.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (proxy.host.empty() || proxy.host == "[]") return invalid("no host");
  if (!port.empty()) {
    int value = 0;
    auto [end, err] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (err != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
      return invalid("invalid port");
    }
    proxy.port = value;
  }
  return proxy;
}

}  // namespace

bool NoProxyMatches(std::string_view no_proxy, std::string_view host) {
  if (core::TrimSpace(no_proxy) == "*") return true;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty()) return false;
  const bool address = LooksLikeAddress(host);
  size_t pos = 0;
  while (pos < no_proxy.size()) {
    size_t end = no_proxy.find_first_of(", \t", pos);
    if (end == std::string_view::npos) end = no_proxy.size();
    std::string_view entry = no_proxy.substr(pos, end - pos);
    pos = end + 1;
    if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (address) {
      if (core::EqualFoldASCII(entry, host)) return true;
      continue;
    }
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.ends_with('.')) entry.remove_suffix(1);
    if (entry.empty() || entry.size() > host.size()) continue;
    std::string_view tail = host.substr(host.size() - entry.size());
    if (!core::EqualFoldASCII(tail, entry)) continue;
    if (tail.size() == host.size() || host[host.size() - entry.size() - 1] == '.') return true;
  }
  return false;
}

core::Result<ProxyChoice> ChooseProxy(std::string_view scheme, std::string_view host,
                                      const core::EnvMap& env) {
  ProxyChoice choice;
  if (IsLoopbackHost(host)) {
    choice.source = ProxySource::kDirect;
    return choice;
  }
  const auto* set = scheme == "https"  ? FirstSet(env, {"https_proxy", "HTTPS_PROXY"})
                    : scheme == "http" ? FirstSet(env, {"http_proxy"})
                                       : nullptr;
  if (set == nullptr) return choice;
  choice.source = ProxySource::kDirect;
  if (const auto* no_proxy = FirstSet(env, {"no_proxy", "NO_PROXY"});
      no_proxy != nullptr && NoProxyMatches(no_proxy->second, host)) {
    return choice;
  }
  auto proxy = ParseProxy(set->first, set->second);
  if (!proxy) return core::Fail(proxy.error());
  choice.source = ProxySource::kEnvironment;
  choice.proxy = std::move(*proxy);
  return choice;
}

}  // namespace dozurazi::client
