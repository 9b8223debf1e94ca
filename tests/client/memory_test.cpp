// A hostile service that never stops sending: an endless line, an endless
// event, an endless error body. Each must end the request or the stream with
// a clear error while the client's memory stays bounded. Peak growth is read
// from the kernel's account of this process, not timed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "client/client.h"

namespace dozurazi::client {
namespace {

constexpr long kMiB = 1024 * 1024;
constexpr long kGrowthLimit = 64 * kMiB;
// Far past every cap, so that an uncapped client would grow past the limit.
constexpr long kFloodBytes = 512 * kMiB;

// One kernel figure of this process in bytes ("VmHWM", "VmRSS").
long StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

// Resets the high-water mark to what is resident now.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// Answers every connection with `head` and then `unit` over and over, until
// the client hangs up or kFloodBytes went out.
class FloodServer {
 public:
  FloodServer(std::string head, std::string unit) : head_(std::move(head)), unit_(std::move(unit)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FloodServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  long Sent() const { return sent_; }

 private:
  void Serve() {
    int conn = accept(listener_, nullptr, nullptr);
    if (conn < 0) return;
    // The request head; its body, if any, is left unread.
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(conn, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    std::string block;
    while (block.size() < 64 * 1024) block += unit_;
    bool ok = send(conn, head_.data(), head_.size(), MSG_NOSIGNAL) > 0;
    while (ok && sent_ < kFloodBytes) {
      ssize_t n = send(conn, block.data(), block.size(), MSG_NOSIGNAL);
      ok = n > 0;
      if (ok) sent_ += n;
    }
    close(conn);
  }

  std::string head_;
  std::string unit_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<long> sent_ = 0;
  std::thread thread_;
};

const std::string kStreamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n"
    "event: token\ndata: {\"content\":\"hi\"}\n\n";
const std::string kErrorHead =
    "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

class HostileServiceMemory : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own bookkeeping hides the client's memory";
#endif
    if (!ResetPeak()) GTEST_SKIP() << "the kernel's high-water mark cannot be reset here";
    // Warm up libcurl and the TLS library once, so that loading them is not
    // counted as growth.
    (void)NewClient("http://127.0.0.1:1", "t").HealthCheck(core::Context::Background());
  }

  // The stream's items until it ends; the error it ended with.
  static std::string StreamError(const Client& client) {
    auto stream = client.StreamChat(core::Context::Background(), ChatRequest{.Message = "m"});
    if (!stream) return "no stream: " + stream.error().message();
    std::string error;
    for (;;) {
      StreamItem item = (*stream)->Next(core::Context::Background());
      if (item.kind == StreamItem::Kind::kEnd) return error;
      if (item.kind == StreamItem::Kind::kError) error = item.error.message();
    }
  }

  // Runs `work` and returns how far the process's resident memory peaked above
  // where it started.
  template <typename Work>
  static long PeakGrowth(Work work) {
    EXPECT_TRUE(ResetPeak());
    long before = StatusBytes("VmRSS");
    work();
    return StatusBytes("VmHWM") - before;
  }
};

TEST_F(HostileServiceMemory, LineWithoutEnd) {
  FloodServer server(kStreamHead + "event: token\ndata: \"", "x");
  std::string error;
  long growth = PeakGrowth([&] { error = StreamError(NewClient(server.BaseURL(), "t")); });
  EXPECT_EQ(error, "reading SSE stream: line longer than 16777216 bytes");
  EXPECT_LT(server.Sent(), kFloodBytes);
  EXPECT_LT(growth, kGrowthLimit) << growth / kMiB << " MiB";
  std::cout << "[ memory ] endless line: peak growth " << growth / kMiB << " MiB\n";
}

TEST_F(HostileServiceMemory, EventWithoutEnd) {
  FloodServer server(kStreamHead + "event: token\n", "data: " + std::string(1000, 'x') + "\n");
  std::string error;
  long growth = PeakGrowth([&] { error = StreamError(NewClient(server.BaseURL(), "t")); });
  EXPECT_EQ(error, "reading SSE stream: event data longer than 16777216 bytes");
  EXPECT_LT(growth, kGrowthLimit) << growth / kMiB << " MiB";
  std::cout << "[ memory ] endless event: peak growth " << growth / kMiB << " MiB\n";
}

TEST_F(HostileServiceMemory, ErrorBodyWithoutEnd) {
  for (bool streaming : {false, true}) {
    SCOPED_TRACE(streaming ? "chat stream" : "token validation");
    FloodServer server(kErrorHead, "e");
    Client client = NewClient(server.BaseURL(), "t");
    std::string error;
    long growth = PeakGrowth([&] {
      if (streaming) {
        error = StreamError(client);
      } else {
        auto validated = client.ValidateToken(core::Context::Background());
        error = validated ? "" : "no stream: " + validated.error().message();
      }
    });
    EXPECT_EQ(error, "no stream: unexpected status 500: " + std::string(65536, 'e') +
                         "... [cut at 65536 bytes]");
    EXPECT_LT(growth, kGrowthLimit) << growth / kMiB << " MiB";
    std::cout << "[ memory ] endless error body: peak growth " << growth / kMiB << " MiB\n";
  }
}

}  // namespace
}  // namespace dozurazi::client
