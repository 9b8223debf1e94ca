#include "client/debug_trace.h"

#include <atomic>

#include "client/environment_proxy.h"

namespace dozurazi::client {
namespace {

std::atomic<std::FILE*> g_sink{nullptr};

std::string WithoutControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

std::string DescribeProxy(std::string_view url, const core::EnvMap& env) {
  core::Result<UrlParts> parts = ParseURL(url);
  if (!parts) return "unknown (" + parts.error().message() + ")";
  core::Result<ProxyChoice> choice = ChooseProxy(parts->scheme, parts->host, env);
  if (!choice) return "unusable (" + choice.error().message() + ")";
  switch (choice->source) {
    case ProxySource::kDirect:
      return "none (direct)";
    case ProxySource::kSystem:
#ifdef _WIN32
      return "the system's proxy settings";
#else
      return "none";
#endif
    case ProxySource::kEnvironment:
      return "http://" + choice->proxy.host + ":" + std::to_string(choice->proxy.port) + " (from " +
             choice->proxy.variable + ")";
  }
  return "none";
}

}  // namespace

void SetDebugTrace(std::FILE* sink) {
  g_sink.store(sink);
}

bool DebugTraceOn() {
  return g_sink.load() != nullptr;
}

std::string DescribeTransport(std::string_view url, const TransportOptions& options,
                              const core::EnvMap& env) {
  std::string ca = "the system store";
  if (!options.ca_file.empty()) ca = "file " + options.ca_file;
  if (!options.ca_dir.empty()) {
    ca = (options.ca_file.empty() ? "directory " : ca + ", directory ") + options.ca_dir;
  }
  return "proxy: " + DescribeProxy(url, env) + "; CA: " + ca;
}

std::string DescribeExchange(std::string_view method, std::string_view url,
                             const core::Result<long>& status, std::chrono::milliseconds elapsed,
                             std::string_view transport) {
  std::string line = std::string(method) + " " + std::string(url) + " -> ";
  const std::string ms = std::to_string(elapsed.count()) + " ms";
  if (status) {
    line += std::to_string(*status) + " in " + ms;
  } else {
    line += "failed after " + ms + ": " + status.error().message();
  }
  return WithoutControls(line + " (" + std::string(transport) + ")");
}

void DebugTrace(std::string_view line) {
  std::FILE* sink = g_sink.load();
  if (sink == nullptr) return;
  std::string text = "debug: " + std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), sink);
  std::fflush(sink);
}

}  // namespace dozurazi::client
