#include "executor/secret_scrub.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dozurazi::executor {
namespace {

struct Case {
  std::string name, input, expected;
};

void ExpectScrubbed(const std::vector<Case>& cases, const std::vector<std::string>& own = {}) {
  for (const auto& c : cases) EXPECT_EQ(ScrubSecrets(c.input, own), c.expected) << c.name;
}

TEST(ScrubSecretsTest, SecretShapesLoseTheirValueAndKeepTheirKey) {
  ExpectScrubbed({
      {"aws credentials file",
       "[default]\naws_access_key_id = AKIAIOSFODNN7EXAMPLE\n"
       "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\n"
       "aws_session_token=FwoGZXIvYXdzEJr//////////wEaDH\n",
       "[default]\naws_access_key_id = AKIAIOSFODNN7EXAMPLE\n"
       "aws_secret_access_key = [redacted]\naws_session_token=[redacted]\n"},
      {"environment dump",
       "HOME=/h\nAWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG\n"
       "export AWS_SESSION_TOKEN=\"FwoGZXIvYXdzEJr\"\n",
       "HOME=/h\nAWS_SECRET_ACCESS_KEY=[redacted]\nexport AWS_SESSION_TOKEN=\"[redacted]\"\n"},
      {"sts JSON",
       "{\"Credentials\": {\"AccessKeyId\": \"ASIA1234\", \"SecretAccessKey\": "
       "\"abc/def+ghi123456\", \"SessionToken\": \"IQoJb3JpZ2luX2Vj\\\"x\"}}",
       "{\"Credentials\": {\"AccessKeyId\": \"ASIA1234\", \"SecretAccessKey\": \"[redacted]\", "
       "\"SessionToken\": \"[redacted]\"}}"},
      {"kubeconfig user",
       "users:\n- name: admin\n  user:\n    token: eyJhbGciOiJSUzI1NiJ9.e30.sig\n"
       "    client-certificate-data: LS0tLS1CRUdJTg==\n"
       "    client-key-data: LS0tLS1CRUdJTiBSU0EgUFJJVkFURQ==\n"
       "    password: hunter2\n",
       "users:\n- name: admin\n  user:\n    token: [redacted]\n"
       "    client-certificate-data: LS0tLS1CRUdJTg==\n"
       "    client-key-data: [redacted]\n    password: [redacted]\n"},
      {"auth provider",
       "id-token: eyJraWQiOiJ4In0.e30\nrefresh-token: 1//0gAbCdEfGh\n"
       "client-secret: 'GOCSPX-abcdefgh'\n",
       "id-token: [redacted]\nrefresh-token: [redacted]\nclient-secret: '[redacted]'\n"},
      {"docker config",
       "{\"auths\": {\"ghcr.io\": {\"auth\": \"dXNlcjpwYXNz\"}, \"x\": "
       "{\"identitytoken\": \"abcdefgh1234\"}}}",
       "{\"auths\": {\"ghcr.io\": {\"auth\": \"[redacted]\"}, \"x\": "
       "{\"identitytoken\": \"[redacted]\"}}}"},
      {"gcloud credentials",
       "{\"access_token\": \"ya29.a0AfH6SMB\", \"refresh_token\": "
       "\"1//04abcdefg\"}",
       "{\"access_token\": \"[redacted]\", \"refresh_token\": \"[redacted]\"}"},
      {"bearer header", "> Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.abc\n< HTTP/1.1 200",
       "> Authorization: Bearer [redacted]\n< HTTP/1.1 200"},
      {"basic header", "\"Authorization\": \"Basic dXNlcjpwYXNzd29yZA==\"",
       "\"Authorization\": \"Basic [redacted]\""},
      {"bare bearer", "curl -H 'bearer abcdefgh12345678' x", "curl -H 'bearer [redacted]' x"},
      {"nested JSON string", "{\"data\": \"{\\\"token\\\": \\\"abcdefgh12345\\\"}\"}",
       "{\"data\": \"{\\\"token\\\": \\\"[redacted]\\\"}\"}"},
      {"passwd in a URL config", "db.passwd=s3cr3t!", "db.passwd=[redacted]"},
  });
}

TEST(ScrubSecretsTest, PrivateKeyBlocks) {
  ExpectScrubbed({
      {"rsa",
       "before\n-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\nabc=\n"
       "-----END RSA PRIVATE KEY-----\nafter",
       "before\n-----BEGIN RSA PRIVATE KEY-----[redacted]-----END RSA PRIVATE KEY-----\nafter"},
      {"openssh, two blocks",
       "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n-----END OPENSSH PRIVATE KEY-----\n"
       "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----",
       "-----BEGIN OPENSSH PRIVATE KEY-----[redacted]-----END OPENSSH PRIVATE KEY-----\n"
       "-----BEGIN PRIVATE KEY-----[redacted]-----END PRIVATE KEY-----"},
      {"inside JSON with escaped line feeds",
       "\"private_key\": \"-----BEGIN PRIVATE KEY-----\\nMIIEvQ\\n-----END PRIVATE KEY-----\\n\"",
       "\"private_key\": \"-----BEGIN PRIVATE KEY-----[redacted]-----END PRIVATE KEY-----\\n\""},
      {"unterminated: the rest goes", "x\n-----BEGIN EC PRIVATE KEY-----\nMHcCAQEE\nmore",
       "x\n-----BEGIN EC PRIVATE KEY-----[redacted]"},
  });
}

TEST(ScrubSecretsTest, TheUsersOwnToken) {
  ExpectScrubbed(
      {{"everywhere", "a vx_abc_0123456789 b vx_abc_0123456789", "a [redacted] b [redacted]"},
       {"touching other text", "Xvx_abc_0123456789Y", "X[redacted]Y"}},
      {"vx_abc_0123456789", "", "short"});
}

TEST(ScrubSecretsTest, NearMissesStayAsTheyAre) {
  std::vector<std::string> texts = {
      "tokens: 5\ntoken_count=3\ntokenizer: bpe\n",
      "    auth-provider:\n      name: oidc\n",
      "token: REDACTED\nclient-key-data: DATA+OMITTED\n",
      "password:\npassword: \"\"\npasswords: 3\n",
      "token: short\nBearer token\n",
      "    client-certificate-data: LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0t\n",
      "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
      "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----\n",
      "AWS_ACCESS_KEY_ID=AKIAIOSFODNN7EXAMPLE\nAWS_REGION=eu-west-1\n",
      "mytoken: abcdefghijkl\nx_password=abc\n",
      "NAME    READY   STATUS    RESTARTS   AGE\napi-7d9f   1/1     Running   0          3d\n",
      "secret_key     ****************ABCD shared-credentials-file\n",
      "see password.txt and token.json\n",
  };
  for (const auto& text : texts) EXPECT_EQ(ScrubSecrets(text, {}), text) << text;
}

// Secret shapes mixed at random with ordinary text, near-misses and each
// other: the secret value never survives, whatever comes before the shape's
// word or after it.
TEST(ScrubSecretsTest, PlantedSecretsNeverSurviveInAnyMix) {
  const std::string secret = "S3cr3tV4lu3xyz";
  const std::vector<std::string> shapes = {
      "aws_secret_access_key = " + secret + "\n",
      "AWS_SESSION_TOKEN=" + secret + "\n",
      "\"SecretAccessKey\": \"" + secret + "\"",
      "  token: " + secret + "\n",
      "client-key-data: " + secret + "\n",
      "Authorization: Bearer " + secret,
      "Authorization: Basic " + secret,
      "\"auth\": \"" + secret + "\"",
      "-----BEGIN RSA PRIVATE KEY-----\n" + secret + "\n-----END RSA PRIVATE KEY-----",
      "own:vx_0wn_t0ken_99:own",
  };
  const std::vector<std::string> filler = {
      "",       " ",  "\n", "\t",    "x",           "token",           "tokens: 5\n", "\"",
      "'",      "=",  ":",  "-----", "-----BEGIN ", "[redacted]",      "REDACTED",    "password:",
      "Bearer", "\\", "{",  "}",     ",",           "auth-provider:\n"};
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int pieces = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < pieces; ++i) {
      text += filler[random() % filler.size()];
      // A shape starts a word, as in real output; what follows is anything.
      if (random() % 3 == 0) text += (random() % 2 ? " " : "\n") + shapes[random() % shapes.size()];
      text += filler[random() % filler.size()];
    }
    text += "\n" + shapes[random() % shapes.size()];
    std::string out = ScrubSecrets(text, {"vx_0wn_t0ken_99"});
    ASSERT_EQ(out.find(secret), std::string::npos) << "input:\n" << text << "\noutput:\n" << out;
    ASSERT_EQ(out.find("0wn_t0ken"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace dozurazi::executor
