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

// A line of a private key's base64 body, as PEM wraps it.
const std::string kKeyLine(64, 'Q');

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
      {"bearer header", "> Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.abc\n< HTTP/1.1 200",
       "> Authorization: Bearer [redacted]\n< HTTP/1.1 200"},
      {"basic header", "\"Authorization\": \"Basic dXNlcjpwYXNzd29yZA==\"",
       "\"Authorization\": \"Basic [redacted]\""},
      {"bare bearer", "curl -H 'bearer abcdefgh12345678' x", "curl -H 'bearer [redacted]' x"},
      {"nested JSON string", "{\"data\": \"{\\\"token\\\": \\\"abcdefgh12345\\\"}\"}",
       "{\"data\": \"{\\\"token\\\": \\\"[redacted]\\\"}\"}"},
      {"passwd in a dotted key", "db.passwd=s3cr3t!", "db.passwd=[redacted]"},
  });
}

// Any key whose name holds one of the secret words, in every case and
// separator style, in the forms configuration files take.
TEST(ScrubSecretsTest, KeysAreKnownByWhatTheirNameHolds) {
  ExpectScrubbed({
      {"env, upper snake", "DB_PASSWORD=pw\nGITHUB_TOKEN=abcdefgh12\nPGPWD=x\n",
       "DB_PASSWORD=[redacted]\nGITHUB_TOKEN=[redacted]\nPGPWD=[redacted]\n"},
      {"camel and kebab",
       "clientSecret: abcdefgh12\nx-api-key: abcdefgh12\nmyApiKey=abcdefgh12\n"
       "SigningKey: abcdefgh12\nauthToken: abcdefgh12\n",
       "clientSecret: [redacted]\nx-api-key: [redacted]\nmyApiKey=[redacted]\n"
       "SigningKey: [redacted]\nauthToken: [redacted]\n"},
      {"a command line option", "run --db-password=hunter2 --x", "run --db-password=[redacted]"},
      {"TOML, also multi-line",
       "[service]\napi_key = \"abcdefgh12\"\nprivate_key = '''\nMIIEsecret\n'''\nport = 1\n",
       "[service]\napi_key = \"[redacted]\"\nprivate_key = '''[redacted]'''\nport = 1\n"},
      {"YAML block scalar", "data:\n  credentials: |\n    line one\n\n    line two\n  next: 1\n",
       "data:\n  credentials: |\n    [redacted]\n  next: 1\n"},
      {"YAML folded block to the end", "secret: >-\n  abc\n  def", "secret: >-\n  [redacted]"},
      {"netrc", "machine api.example.com login ada password s3cret\nmachine b\n  password p2\n",
       "machine api.example.com login ada password [redacted]\nmachine b\n  password [redacted]\n"},
      {"pgpass", "db.internal:5432:app:ada:s3cr\\:et\n*:*:*:*:pw\n",
       "db.internal:5432:app:ada:[redacted]\n*:*:*:*:[redacted]\n"},
      {"signed URL query",
       "https://b.s3.amazonaws.com/k?X-Amz-Credential=AKIA%2F2024&X-Amz-Signature=0123abcdef9"
       "&X-Amz-Security-Token=IQoJabcdefgh&x-id=GetObject done",
       "https://b.s3.amazonaws.com/k?X-Amz-Credential=[redacted]&X-Amz-Signature=[redacted]"
       "&X-Amz-Security-Token=[redacted]&x-id=GetObject done"},
      {"JSON with bare values", "{\"api_token\": abcdefgh12, \"n\": 1}",
       "{\"api_token\": [redacted], \"n\": 1}"},
      {"plural names and JSON objects are not their secret",
       "{\"credentials\": {\"password\": \"pw\"}, \"tokens\": 5}",
       "{\"credentials\": {\"password\": \"[redacted]\"}, \"tokens\": 5}"},
  });
}

TEST(ScrubSecretsTest, TokensKnownByTheirShape) {
  const std::string jwt =
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N";
  ExpectScrubbed({
      {"code hosts",
       "a ghp_" + std::string(36, 'a') +
           " b github_pat_11ABCDEFG0123456789_abcdefghijklmnop c "
           "glpat-xxxxxxxxxxxxxxxxxxxx d",
       "a [redacted] b [redacted] c [redacted] d"},
      {"chat",
       "SLACK=xoxb-1234567890-abcdefghij hook https://hooks.slack.com/services/T0/B0/"
       "abcdefghijklmnopqrstuvwx\n",
       "SLACK=[redacted] hook https://hooks.slack.com/services/[redacted]\n"},
      {"cloud and services",
       "key AIzaSyA1234567890abcdefghijklmnopqrstu, ya29.a0AfH6SMBabcdefghijklmnop "
       "sk_live_abcdefghijklmnop1234 sk-ant-api03-abcdefghijklmnopqrstuvwx hf_" +
           std::string(34, 'b') + " hvs.CAESIabcdefghijklmnopqrstu",
       "key [redacted], [redacted] [redacted] [redacted] [redacted] [redacted]"},
      {"JWT alone", "id " + jwt + " end", "id [redacted] end"},
      {"age secret key", "AGE-SECRET-KEY-1" + std::string(58, 'Q') + "\n", "[redacted]\n"},
      {"URL userinfo", "remote: https://ada:s3cr3t@git.example.com/x.git (fetch)\n",
       "remote: https://ada:[redacted]@git.example.com/x.git (fetch)\n"},
      {"userinfo with an @ in the password", "postgres://u:p@ss@db:5432/x",
       "postgres://u:[redacted]@db:5432/x"},
      {"base64 of a PEM private key, one line",
       "  tls.key: LS0tLS1CRUdJTiBSU0EgUFJJVkFURSBLRVktLS0tLQpNSUlFcEFJQkFBS0NBUUVBeAotLS0tLUVO"
       "RCBSU0EgUFJJVkFURSBLRVktLS0tLQo=\n  tls.crt: x\n",
       "  tls.key: [redacted]\n  tls.crt: x\n"},
      {"base64 of a PEM private key, wrapped",
       "LS0tLS1CRUdJTiBSU0EgUFJJVkFURSBLRVktLS0tLQpNSUlFcEFJQkFBS0NBUUVB\n" + kKeyLine +
           "\nLS0tLQo=\n-----\nafter\n",
       "[redacted]\n-----\nafter\n"},
      {"a key body without its PEM lines",
       "MIIEpAIBAAKCAQEA" + kKeyLine.substr(16) + "\n" + kKeyLine + "\nQUJD=\nnext line\n",
       "[redacted]\nnext line\n"},
      {"an EC key body after a key", "tls.key: MHcCAQEEIIrYSSNQFaA2Hwf1duRSxKtLYX5CB04fSeQ6tF1a\n",
       "tls.key: [redacted]\n"},
      {"an OpenSSH key body", "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAAB\n",
       "[redacted]\n"},
      {"the end of a key whose header was cut",
       "$ tail -3 id_rsa\n" + kKeyLine + "\nQUJD\n-----END RSA PRIVATE KEY-----\n",
       "$ tail -3 id_rsa\n[redacted]\n-----END RSA PRIVATE KEY-----\n"},
      {"the same in JSON", "\"k\": \"" + kKeyLine + "\\nQUJD\\n-----END PRIVATE KEY-----\\n\"",
       "\"k\": \"[redacted]\\n-----END PRIVATE KEY-----\\n\""},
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

TEST(ScrubSecretsTest, TheUsersOwnTokenInAnyForm) {
  const std::string token = "vx_live_Q9f3kLm2Zr8TnB4wXy";
  ExpectScrubbed(
      {
          {"everywhere", "a " + token + " b " + token, "a [redacted] b [redacted]"},
          {"touching other text", "X" + token + "Y", "X[redacted]Y"},
          {"in another case", "VX_LIVE_Q9F3KLM2ZR8TNB4WXY.", "[redacted]."},
          {"wrapped over lines", "vx_live_Q9f3k\n   Lm2Zr8TnB4wXy\nnext", "[redacted]\nnext"},
          {"concatenated pieces", "t = \"vx_live_Q9f\" + \"3kLm2Zr8TnB4wXy\";",
           "t = \"[redacted]\";"},
          {"a JSON line break inside", "\"vx_live_Q9f3kLm\\n2Zr8TnB4wXy\"", "\"[redacted]\""},
          {"cut to its first half and more", "error: token vx_live_Q9f3kL... is invalid",
           "error: token [redacted]... is invalid"},
          {"only its second half", "suffix ...Lm2Zr8TnB4wXy end", "suffix ...[redacted] end"},
          {"base64 in a Basic credential", "Basic YWRhOnZ4X2xpdmVfUTlmM2tMbTJacjhUbkI0d1h5",
           "Basic [redacted]"},
          {"base64 at another offset", "eHZ4X2xpdmVfUTlmM2tMbTJacjhUbkI0d1h5", "[redacted]"},
          {"hex", "76785F6C6976655F513966336B4C6D325A7238546E4234775879", "[redacted]"},
      },
      {token});
  ExpectScrubbed({{"percent-encoded", "q=ab%2Fcd%2Bef%3D12 x", "q=[redacted] x"}}, {"ab/cd+ef=12"});
}

// Secrets shorter than 8 bytes would match ordinary words, and so would
// halves shorter than that.
TEST(ScrubSecretsTest, TheOwnTokenIsLookedForFromEightBytes) {
  ExpectScrubbed({{"seven bytes stay", "a abcdefg b", "a abcdefg b"}}, {"abcdefg"});
  ExpectScrubbed({{"eight bytes go", "a abcdefgh b", "a [redacted] b"}}, {"abcdefgh"});
  ExpectScrubbed({{"halves of eight go", "a 01234567 b 89abcdef", "a [redacted] b [redacted]"}},
                 {"0123456789abcdef"});
  ExpectScrubbed({{"a half of seven stays", "a 0123456 b 789abcde", "a 0123456 b [redacted]"}},
                 {"0123456789abcde"});
}

TEST(ScrubSecretsTest, CrlfLineEndsStay) {
  ExpectScrubbed(
      {
          {"env and ini", "A=1\r\nDB_PASSWORD=pw\r\nkey = v\r\n",
           "A=1\r\nDB_PASSWORD=[redacted]\r\nkey = v\r\n"},
          {"YAML block", "token: |\r\n  abcdefgh\r\n  ijklmnop\r\nnext: 1\r\n",
           "token: |\r\n  [redacted]\r\nnext: 1\r\n"},
          {"header and URL", "Authorization: Bearer abcdefgh1234\r\nurl: https://u:p@h\r\n",
           "Authorization: Bearer [redacted]\r\nurl: https://u:[redacted]@h\r\n"},
          {"pgpass and netrc", "h:5432:d:u:pw\r\nmachine m password pw\r\n",
           "h:5432:d:u:[redacted]\r\nmachine m password [redacted]\r\n"},
          {"a key body", kKeyLine + "\r\nQUJD\r\n-----END PRIVATE KEY-----\r\n",
           "[redacted]\r\n-----END PRIVATE KEY-----\r\n"},
          {"own token", "x vx_own_secret_1\r\ny\r\n", "x [redacted]\r\ny\r\n"},
      },
      {"vx_own_secret_1"});
}

TEST(ScrubSecretsTest, NearMissesStayAsTheyAre) {
  std::vector<std::string> texts = {
      "tokens: 5\ntoken_count=3\ntokenizer: sentencepiece\nmax_tokens: 4096\n",
      "    auth-provider:\n      name: oidc\n",
      "token: REDACTED\nclient-key-data: DATA+OMITTED\npassword: ********\n",
      "password:\npassword: \"\"\npasswords: 3\n",
      "token: short\nBearer token\n",
      "    client-certificate-data: LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0t\n",
      "LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0tCk1JSUIKLS0tLS1FTkQgQ0VSVElGSUNBVEUtLS0tLQo=\n",
      "-----BEGIN CERTIFICATE-----\nMIIDXTCCAkWgAwIBAgIJAJC1HiIAZAiIMA0GCSqGSIb3Df\n"
      "-----END CERTIFICATE-----\n",
      "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----\n",
      "AWS_ACCESS_KEY_ID=AKIAIOSFODNN7EXAMPLE\nAWS_REGION=eu-west-1\n",
      "NAME    READY   STATUS    RESTARTS   AGE\napi-7d9f   1/1     Running   0          3d\n",
      "secret_key     ****************ABCD shared-credentials-file\n",
      "see password.txt and token.json\n",
      "commit 1a2b3c\nAuthor: Ada Lovelace <ada@example.com>\nAuthorDate: Mon\n",
      "PWD=/home/ada/projects/infrastructure\nOLDPWD=/home/ada\n",
      "      secretName: default-token-abcde\n      secretKeyRef:\n        name: db\n",
      "token_file: /var/run/secrets/token\nSecretArn: arn:aws:secretsmanager:x\n",
      "password=$DB_PASSWORD\ntoken: {{ .Values.token }}\napi_key: <your-key>\n",
      "https://example.com/path?page=2&sort=name ssh://git@github.com/x.git\n",
      "12:34:56 started\nlocalhost:8080\nfe80::1:2:3:4\nroot:x:0:0:root:/root:/bin/bash\n",
      "ghp_short sk-learn glpat- AIza eyJhbGci.x\n",
      "the password is wrong; enter a token\n",
  };
  for (const auto& text : texts)
    EXPECT_EQ(ScrubSecrets(text, {"vx_not_in_the_text"}), text) << text;
}

// Secret shapes mixed at random with ordinary text, near-misses and each
// other: the secret value never survives, whatever comes before the shape's
// word or after it.
TEST(ScrubSecretsTest, PlantedSecretsNeverSurviveInAnyMix) {
  const std::string secret = "S3cr3tV4lu3xyz";
  const std::string own = "vx_0wn_t0ken_99AbC";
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
      "DB_PASSWORD=" + secret + "\r\n",
      "myApiKey: '" + secret + "'",
      "private_key = \"\"\"\n" + secret + "\n\"\"\"",
      "credentials: |\n        " + secret + "\n",  // deeper than any filler indents
      "machine h login u password " + secret + "\n",
      "\nh:5432:d:u:" + secret + "\n",  // a line format: it starts a line
      "https://u:" + secret + "@host/x",
      "ghp_" + secret + "0123456789abcdefghijklmnop",
      "eyJhbGciOiJIUzI1NiJ9." + secret + ".sig",
      "own:" + own + ":own",
      "OWN " + std::string("VX_0WN_T0KEN_99ABC"),
      "vx_0wn_t0k\n  en_99AbC",
      "Basic dng6dnhfMHduX3QwZWtuXzk5QWJD",  // base64 of "vx:" + a wrong token: stays
      "Basic eDp2eF8wd25fdDBrZW5fOTlBYkM=",  // base64 of "x:" + the token
  };
  const std::vector<std::string> filler = {"",
                                           " ",
                                           "\n",
                                           "\t",
                                           "x",
                                           "token",
                                           "tokens: 5\n",
                                           "\"",
                                           "'",
                                           "=",
                                           ":",
                                           "-----",
                                           "-----BEGIN ",
                                           "[redacted]",
                                           "REDACTED",
                                           "password:",
                                           "Bearer",
                                           "\\",
                                           "{",
                                           "}",
                                           ",",
                                           "\r\n",
                                           "|",
                                           "machine ",
                                           "@",
                                           "//",
                                           "auth-provider:\n",
                                           "-----END PRIVATE KEY-----"};
  std::mt19937 random(12345);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    int pieces = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < pieces; ++i) {
      text += filler[random() % filler.size()];
      // A shape starts a word, as in real output; what follows is anything.
      if (random() % 3 == 0) text += (random() % 2 ? " " : "\n") + shapes[random() % shapes.size()];
      text += filler[random() % filler.size()];
    }
    text += "\n" + shapes[random() % shapes.size()];
    std::string out = ScrubSecrets(text, {own});
    ASSERT_EQ(out.find(secret), std::string::npos) << "input:\n" << text << "\noutput:\n" << out;
    ASSERT_EQ(out.find("0wn_t0"), std::string::npos) << text;
    ASSERT_EQ(out.find("0WN_T0"), std::string::npos) << text;
    ASSERT_EQ(out.find("eDp2eF8wd25fdDBr"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace dozurazi::executor
