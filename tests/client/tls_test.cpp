#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "service_fixture.h"

namespace dozurazi::client {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl CLI.
class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dozurazi-tls-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    cert_ = (dir_ / "cert.pem").string();
    key_ = (dir_ / "key.pem").string();
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
        " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
        key_ + " -out " + cert_ + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a test certificate";
    mock::MockOptions options;
    options.tls_cert = cert_;
    options.tls_key = key_;
    auto started = mock::MockService::Start({}, options);
    ASSERT_TRUE(started) << started.error().message();
    mock_ = std::move(*started);
  }
  void TearDown() override {
    mock_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string cert_, key_;
  std::unique_ptr<mock::MockService> mock_;
};

TEST_F(TlsTest, CertificateTrustedThroughSSLCertFile) {
  ASSERT_TRUE(mock_->BaseURL().starts_with("https://"));
  const char* old = std::getenv("SSL_CERT_FILE");
  std::string saved = old ? old : "";
  ::setenv("SSL_CERT_FILE", cert_.c_str(), 1);
  Client trusting = NewClient(mock_->BaseURL(), "tok");
  if (old) {
    ::setenv("SSL_CERT_FILE", saved.c_str(), 1);
  } else {
    ::unsetenv("SSL_CERT_FILE");
  }
  auto r = trusting.ValidateToken(core::Context::Background());
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->UserEmail, "user@example.com");
  auto stream = trusting.StreamChat(core::Context::Background(), {.Message = "q"});
  ASSERT_TRUE(stream) << stream.error().message();
  EXPECT_EQ((*stream)->Next(core::Context::Background()).event.Type, "done");
}

TEST_F(TlsTest, UntrustedCertificateIsRefused) {
  ClientOptions options;  // the system store, which does not know the test certificate
  auto r = NewClient(mock_->BaseURL(), "tok", options).HealthCheck(core::Context::Background());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("API unreachable: ")) << r.error().message();
  EXPECT_NE(r.error().message().find("certificate"), std::string::npos) << r.error().message();
  EXPECT_TRUE(mock_->Requests().empty());
}

}  // namespace
}  // namespace dozurazi::client
