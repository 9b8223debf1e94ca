// The Windows transport trusts the Windows certificate store alone (WinHTTP
// takes no certificate file), so the tests of a self-signed test CA in
// tls_test.cpp cannot run here: a CA file or folder fails clearly instead.
#include <gtest/gtest.h>

#include "client/client.h"

namespace dozurazi::client {
namespace {

TEST(WindowsTls, CertificateFileAndFolderAreRefusedByName) {
  ClientOptions file;
  file.ca_file = R"(C:\certs\test-ca.pem)";
  ClientOptions folder;
  folder.ca_dir = R"(C:\certs)";
  struct {
    ClientOptions options;
    std::string want;
  } cases[] = {
      {file,
       R"(creating request: the CA file "C:\certs\test-ca.pem" (SSL_CERT_FILE) cannot be used: )"
       "on Windows only the Windows certificate store is trusted; import the certificate there "
       "(certutil -user -addstore Root FILE) and unset SSL_CERT_FILE"},
      {folder,
       R"(creating request: the CA folder "C:\certs" (SSL_CERT_DIR) cannot be used: on Windows )"
       "only the Windows certificate store is trusted; import the certificates there and unset "
       "SSL_CERT_DIR"},
  };
  for (const auto& c : cases) {
    Client client = NewClient("https://127.0.0.1:1", "t", c.options);
    auto health = client.HealthCheck(core::Context::Background());
    ASSERT_FALSE(health);
    EXPECT_EQ(health.error().message(), c.want);
    auto stream = client.StreamChat(core::Context::Background(), {.Message = "q"});
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().message(), c.want);
  }
}

}  // namespace
}  // namespace dozurazi::client
