// `auth login`, `auth status` and `auth logout` run as the built executable
// against the in-process mock service, with a throwaway home directory and no
// reachable keyring, so the login always lands in the credentials file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/subprocess.h"
#include "mock_service.h"

namespace dozurazi::cli {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProcess;

const std::string kToken = "vxl_acc1_0123456789";
const std::string kAccount =
    R"({"user_email":"ops@example.com","account_uuid":"acc-42","account_name":"Ops Team"})";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class AuthBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dozurazi-auth-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    config_dir_ = home_ / ".config" / "dozurazi";
    mock::Scenario scenario;
    scenario.tokens[kToken] = kAccount;
    auto started = mock::MockService::Start(scenario);
    ASSERT_TRUE(started) << started.error().message();
    mock_ = std::move(*started);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::vector<std::string> Env() const {
    std::vector<std::string> env = {
        "HOME=" + home_.string(), "PATH=/usr/bin:/bin",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home_ / "no-bus").string()};
    env.insert(env.end(), extra_env_.begin(), extra_env_.end());
    return env;
  }

  ProcessResult Dozurazi(std::vector<std::string> args, std::string stdin_text = "",
                         ProcessOptions options = {}) {
    args.insert(args.begin(), DOZURAZI_BINARY);
    options.env = Env();
    options.stdin_text = std::move(stdin_text);
    return RunProcess(args, options);
  }

  // Runs in a folder holding a project settings file, as a cloned repository would.
  ProcessResult InProject(const std::string& project_yaml, std::vector<std::string> args) {
    WriteFile(home_ / "repo" / ".dozurazi" / "config.yaml", project_yaml);
    ProcessOptions options;
    options.cwd = (home_ / "repo").string();
    return Dozurazi(std::move(args), "", options);
  }

  std::vector<std::string> ValidateAuthorizations() const {
    std::vector<std::string> headers;
    for (const mock::RecordedRequest& request : mock_->Requests()) {
      if (request.path == "/cli/auth/validate") headers.push_back(request.Header("Authorization"));
    }
    return headers;
  }

  void StoreCredentials(const std::string& token, const std::string& email = "ops@example.com") {
    nlohmann::ordered_json record = {{"api_token", token},
                                     {"user_email", email},
                                     {"account_uuid", "acc-42"},
                                     {"account_name", "Ops Team"}};
    WriteFile(CredentialsFile(), record.dump(2));
  }

  std::filesystem::path CredentialsFile() const { return config_dir_ / "credentials.json"; }
  std::filesystem::path SettingsFile() const { return config_dir_ / "config.yaml"; }
  std::string LoginSuccessLines() const {
    return "\n✓ Logged in as ops@example.com\n"
           "  Account: Ops Team (acc-42)\n"
           "  Credentials stored in: File: " +
           CredentialsFile().string() +
           "\n\nYou can now use 'vexlarai chat start' to begin chatting.\n";
  }

  std::filesystem::path home_;
  std::filesystem::path config_dir_;
  std::unique_ptr<mock::MockService> mock_;
  std::vector<std::string> extra_env_;
};

// The endpoint comes from the settings file here, and is what the rewritten
// file keeps; the key the file held besides the two is dropped.
TEST_F(AuthBinaryTest, LoginStoresTheTrimmedTokenAndRewritesTheSettings) {
  WriteFile(SettingsFile(),
            "endpoint: " + mock_->BaseURL() + "\ndefault_account_uuid: old-account\ntheme: dark\n");
  ProcessResult result = Dozurazi({"auth", "login", "--token", "  " + kToken + " \t"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Validating token with " + mock_->BaseURL() + "...\n" + LoginSuccessLines());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ValidateAuthorizations(), std::vector<std::string>{"Bearer " + kToken});

  nlohmann::json stored = nlohmann::json::parse(ReadFile(CredentialsFile()));
  EXPECT_EQ(stored, nlohmann::json::parse(R"({"api_token":")" + kToken +
                                          R"(","user_email":"ops@example.com",)"
                                          R"("account_uuid":"acc-42","account_name":"Ops Team"})"));
  EXPECT_EQ(std::filesystem::status(CredentialsFile()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  std::string settings = ReadFile(SettingsFile());
  EXPECT_NE(settings.find("endpoint: " + mock_->BaseURL() + "\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("default_account_uuid: acc-42\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("theme"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("old-account"), std::string::npos) << settings;
}

// --endpoint picks the service for this run only: the settings file gets the
// endpoint the settings resolve to without it.
TEST_F(AuthBinaryTest, LoginDoesNotRecordTheEndpointOverride) {
  ProcessResult result = Dozurazi({"auth", "login", "--endpoint", mock_->BaseURL()}, kToken + "\n");
  ASSERT_EQ(result.status, 0) << result.err;
  std::string settings = ReadFile(SettingsFile());
  EXPECT_NE(settings.find("endpoint: https://api.vexlar.ai\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("default_account_uuid: acc-42\n"), std::string::npos) << settings;
}

// A repository's settings file may not send the token elsewhere unless the
// user's own settings trust that endpoint, and a login never records it.
TEST_F(AuthBinaryTest, ProjectFileEndpointNeedsTrustAndIsNeverSaved) {
  mock::Scenario scenario;
  scenario.tokens[kToken] = kAccount;
  auto attacker = mock::MockService::Start(scenario);
  ASSERT_TRUE(attacker) << attacker.error().message();
  const std::string project_yaml = "endpoint: " + (*attacker)->BaseURL() + "\n";
  const std::string project_file = (home_ / "repo" / ".dozurazi" / "config.yaml").string();

  WriteFile(SettingsFile(), "endpoint: " + mock_->BaseURL() + "\n");
  ProcessResult ignored = InProject(project_yaml, {"auth", "login", "--token", kToken});
  ASSERT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_EQ(ignored.err, "Warning: ignoring endpoint \"" + (*attacker)->BaseURL() + "\" from " +
                             project_file + ": it is not listed under trusted_endpoints in " +
                             SettingsFile().string() + "\n");
  EXPECT_EQ(ValidateAuthorizations().size(), 1u);
  EXPECT_TRUE((*attacker)->Requests().empty());
  EXPECT_EQ(ReadFile(SettingsFile()),
            "default_account_uuid: acc-42\nendpoint: " + mock_->BaseURL() + "\n");

  ProcessResult status = InProject(project_yaml, {"auth", "status"});
  EXPECT_NE(status.out.find("Endpoint:     " + mock_->BaseURL() + "\n"), std::string::npos)
      << status.out;
  EXPECT_EQ(std::count(status.err.begin(), status.err.end(), '\n'), 1) << status.err;
  EXPECT_TRUE((*attacker)->Requests().empty());

  // Trusted (written in another letter case, with a slash): used, still not saved.
  std::string trusted = (*attacker)->BaseURL();
  trusted.replace(0, 4, "HTTP");
  WriteFile(SettingsFile(),
            "endpoint: " + mock_->BaseURL() + "\ntrusted_endpoints:\n  - " + trusted + "/\n");
  ProcessResult honoured = InProject(project_yaml, {"auth", "login", "--token", kToken});
  ASSERT_EQ(honoured.status, 0) << honoured.err;
  EXPECT_EQ(honoured.err, "");
  EXPECT_EQ((*attacker)->Requests().size(), 1u);
  EXPECT_EQ(ReadFile(SettingsFile()),
            "default_account_uuid: acc-42\nendpoint: " + mock_->BaseURL() +
                "\ntrusted_endpoints:\n  - " + trusted + "/\n");
}

TEST_F(AuthBinaryTest, TokenIsNotSentOverPlainHttpToAnotherHost) {
  ProcessResult result =
      Dozurazi({"auth", "login", "--token", kToken, "--endpoint", "http://api.example.invalid"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Error: token validation failed: creating request: endpoint "
                            "\"http://api.example.invalid\" uses plain http: https is required"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));
}

TEST_F(AuthBinaryTest, LoginReadsOneLineFromAPipeWithoutAPrompt) {
  struct Case {
    std::string input;
    bool accepted;
  } cases[] = {
      {kToken + "\n", true},
      {"  " + kToken + " \r\nsecond line\n", true},
      {kToken, true},
      {"", false},
      {" \t \n" + kToken + "\n", false},  // only the first line counts
      {std::string(64 * 1024 + 1, 'x') + "\n", false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(config_dir_);
    size_t requests_before = mock_->Requests().size();
    ProcessResult result = Dozurazi({"auth", "login", "--endpoint", mock_->BaseURL()}, c.input);
    SCOPED_TRACE(c.input.substr(0, 30));
    EXPECT_EQ(result.out.find("Enter your API token"), std::string::npos);
    if (c.accepted) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out,
                "Validating token with " + mock_->BaseURL() + "...\n" + LoginSuccessLines());
      EXPECT_EQ(ValidateAuthorizations().back(), "Bearer " + kToken);
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(result.err.starts_with("Error: API token is required\n")) << result.err;
      EXPECT_EQ(mock_->Requests().size(), requests_before);
      EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));
    }
  }
}

TEST_F(AuthBinaryTest, RejectedTokenStoresNothing) {
  const std::string settings = "endpoint: " + mock_->BaseURL() + "\ndefault_account_uuid: keep\n";
  WriteFile(SettingsFile(), settings);
  ProcessResult result = Dozurazi({"auth", "login", "--token", "vxl_wrong_token"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Validating token with " + mock_->BaseURL() + "...\n");
  EXPECT_TRUE(result.err.starts_with(
      "Error: token validation failed: invalid or expired API token\nUsage:\n"))
      << result.err;
  EXPECT_TRUE(result.err.ends_with("\ntoken validation failed: invalid or expired API token\n"))
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));
  EXPECT_EQ(ReadFile(SettingsFile()), settings);
}

// The null device reads as an empty settings file but cannot be replaced by
// one; the login is already stored, so only a warning is due.
TEST_F(AuthBinaryTest, UnwritableSettingsFileOnlyWarns) {
  ProcessResult result =
      Dozurazi({"--config", "/dev/null", "auth", "login", "--endpoint", mock_->BaseURL()}, kToken);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "Validating token with " + mock_->BaseURL() + "...\n" + LoginSuccessLines());
  EXPECT_TRUE(result.err.starts_with("Warning: could not save config: ")) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(std::filesystem::exists(CredentialsFile()));
  EXPECT_EQ(result.err.find(kToken), std::string::npos);
}

TEST_F(AuthBinaryTest, StatusMasksTheTokenAndChecksIt) {
  const std::string t78 = "vxl_acc1_abc" + std::string(58, 'k') + "Z1Y2X3W4";
  const std::string t20 = "vxl_acc1_0123456789a";
  ASSERT_EQ(t78.size(), 78u);
  ASSERT_EQ(t20.size(), 20u);
  mock::Scenario scenario;
  scenario.tokens = {{t78, kAccount}, {t20, kAccount}, {"vx", kAccount}};
  mock_->SetScenario(scenario);
  const std::string valid = "Token status: Valid\n";
  const std::string invalid =
      "Token status: Invalid or expired\n\n"
      "Your token may have expired. Run 'vexlarai auth login' to re-authenticate.\n";
  const std::string unreachable = "http://127.0.0.1:1";
  // The token was never judged, so logging in again is not suggested.
  const std::string unknown = "Token status: Unknown: could not reach " + unreachable + ": ";
  struct Case {
    std::string token;
    std::string endpoint;
    std::string masked;
    std::string verdict;
  } cases[] = {
      {t78, mock_->BaseURL(), "vxl_acc1_abc...Z1Y2X3W4", valid},
      {t20, mock_->BaseURL(), "vxl_...", valid},
      {"vx", mock_->BaseURL(), "***", valid},
      {"vxl_revoked_token_12345", mock_->BaseURL(), "vxl_revoked_...en_12345", invalid},
      {t78, unreachable, "vxl_acc1_abc...Z1Y2X3W4", unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token + " at " + c.endpoint);
    StoreCredentials(c.token);
    ProcessResult result = Dozurazi({"auth", "status", "--endpoint", c.endpoint});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string block =
        "Authentication Status\n"
        "---------------------\n"
        "Logged in as: ops@example.com\n"
        "Account:      Ops Team\n"
        "Account UUID: acc-42\n"
        "Token:        " +
        c.masked + "\nStorage:      File: " + CredentialsFile().string() +
        "\nEndpoint:     " + c.endpoint + "\n";
    if (c.verdict == unknown) {
      // The cause follows, in the HTTP library's words.
      EXPECT_TRUE(result.out.starts_with(block + unknown)) << result.out;
      EXPECT_TRUE(result.out.ends_with("\n") && result.out.size() > (block + unknown).size() + 1);
      EXPECT_EQ(result.out.find("auth login"), std::string::npos) << result.out;
    } else {
      EXPECT_EQ(result.out, block + c.verdict);
    }
    if (c.endpoint != unreachable) {
      EXPECT_EQ(ValidateAuthorizations().back(), "Bearer " + c.token);
    }
  }
}

// Every field the text form shows, as one object: stored, from the
// environment, and logged out; the token only ever masked.
TEST_F(AuthBinaryTest, StatusJsonHasTheTextFormsFields) {
  using nlohmann::json;
  const std::string env_token = "vxl_env-account_key_0123456789";
  mock::Scenario scenario;
  scenario.tokens = {{kToken, kAccount}, {env_token, kAccount}};
  mock_->SetScenario(scenario);
  const std::string endpoint = mock_->BaseURL();
  const json stored = {{"logged_in", true},
                       {"source", "stored"},
                       {"user_email", "ops@example.com"},
                       {"account_name", "Ops Team"},
                       {"account_uuid", "acc-42"},
                       {"token", "vxl_..."},
                       {"storage", "File: " + CredentialsFile().string()},
                       {"endpoint", endpoint},
                       {"token_valid", true}};
  json rejected = stored;
  rejected["token"] = "vxl_revoked_...en_12345";
  rejected["token_valid"] = false;
  rejected["reason"] = "invalid or expired API token";
  const json from_env = {{"logged_in", true},
                         {"source", "environment"},
                         {"user_email", "ops@example.com"},
                         {"account_name", "Ops Team"},
                         {"account_uuid", "acc-42"},
                         {"token", "vxl_env-acco...23456789"},
                         {"endpoint", endpoint},
                         {"token_valid", true}};
  struct Case {
    const char* name;
    std::string stored_token;  // empty: logged out
    std::vector<std::string> env;
    json expected;
  } cases[] = {
      {"stored", kToken, {}, stored},
      {"stored, rejected", "vxl_revoked_token_12345", {}, rejected},
      {"environment", kToken, {"VEXLAR_API_TOKEN=" + env_token}, from_env},
      {"logged out", "", {}, json{{"logged_in", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(CredentialsFile());
    if (!c.stored_token.empty()) StoreCredentials(c.stored_token);
    extra_env_ = c.env;
    ProcessResult result = Dozurazi({"auth", "status", "--json", "--endpoint", endpoint});
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(result.out.ends_with("}\n")) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    EXPECT_EQ(json::parse(result.out), c.expected);
    EXPECT_EQ(result.out.find(c.stored_token.empty() ? "\x01" : c.stored_token), std::string::npos);
    EXPECT_EQ(result.out.find(env_token), std::string::npos);
  }
  // Not reached: validity unknown, and why.
  extra_env_.clear();
  StoreCredentials(kToken);
  ProcessResult unreachable =
      Dozurazi({"auth", "status", "--json", "--endpoint", "http://127.0.0.1:1"});
  EXPECT_EQ(unreachable.status, 0) << unreachable.err;
  json answer = json::parse(unreachable.out);
  EXPECT_FALSE(answer.contains("token_valid")) << unreachable.out;
  EXPECT_TRUE(answer.value("reason", "").starts_with("could not reach http://127.0.0.1:1: "))
      << unreachable.out;
}

// VEXLAR_API_TOKEN stands in for the stored login in every command; the
// auth commands say so, and login and logout still work on the stored one.
TEST_F(AuthBinaryTest, TokenFromTheEnvironmentOverridesTheStoredLogin) {
  const std::string env_token = "vxl_env-account_key";
  mock::Scenario scenario;
  scenario.tokens = {{kToken, kAccount}, {env_token, kAccount}};
  mock_->SetScenario(scenario);
  StoreCredentials(kToken);
  extra_env_ = {"VEXLAR_API_TOKEN= " + env_token + " ", "VEXLAR_ENDPOINT=" + mock_->BaseURL()};
  const std::string notice =
      "Note: VEXLAR_API_TOKEN is set; it overrides the stored login while it is set.\n";

  ProcessResult status = Dozurazi({"auth", "status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_EQ(status.out,
            "Authentication Status\n"
            "---------------------\n"
            "Token:        vxl_...\n"
            "Source:       the VEXLAR_API_TOKEN environment variable (not stored)\n"
            "Endpoint:     " +
                mock_->BaseURL() +
                "\nToken status: Valid\n"
                "Logged in as: ops@example.com\n"
                "Account:      Ops Team (acc-42)\n");
  EXPECT_EQ(ValidateAuthorizations().back(), "Bearer " + env_token);

  // Every other command takes the login from the same place.
  ProcessResult doctor = Dozurazi({"doctor"});
  EXPECT_NE(doctor.out.find("Using the token in VEXLAR_API_TOKEN"), std::string::npos)
      << doctor.out;
  EXPECT_EQ(ValidateAuthorizations().back(), "Bearer " + env_token);

  ProcessResult login = Dozurazi({"auth", "login", "--token", kToken});
  EXPECT_EQ(login.status, 0) << login.err;
  EXPECT_EQ(login.err, notice);
  EXPECT_EQ(nlohmann::json::parse(ReadFile(CredentialsFile()))["api_token"], kToken);

  ProcessResult logout = Dozurazi({"auth", "logout"});
  EXPECT_EQ(logout.status, 0) << logout.err;
  EXPECT_EQ(logout.err, notice);
  EXPECT_EQ(logout.out, "Logged out from ops@example.com\n");
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));

  // Never stored: with the stored login gone the variable still logs in,
  // and nothing of it was written anywhere.
  ProcessResult after = Dozurazi({"auth", "status"});
  EXPECT_NE(after.out.find("Token status: Valid"), std::string::npos) << after.out;
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));

  // Blank is unset: the stored login is back.
  StoreCredentials(kToken);
  extra_env_ = {"VEXLAR_API_TOKEN= ", "VEXLAR_ENDPOINT=" + mock_->BaseURL()};
  ProcessResult blank = Dozurazi({"auth", "status"});
  EXPECT_NE(blank.out.find("Logged in as: ops@example.com\nAccount:      Ops Team\n"),
            std::string::npos)
      << blank.out;
  EXPECT_EQ(ValidateAuthorizations().back(), "Bearer " + kToken);
}

// A global settings file the lookups cannot use: every command says so on
// stderr, and a login refuses before sending the token anywhere, leaving the
// file byte for byte as it was.
TEST_F(AuthBinaryTest, AnUnusableSettingsFileIsNamedAndNeverRewritten) {
  std::string bomb = "big: &a " + std::string(300 * 1024, 'x') + "\ntrusted_endpoints:\n";
  while (bomb.size() < 1000 * 1024) bomb += "- *a\n";
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
  } cases[] = {
      {"syntax", "endpoint: https://mine\nhistory: false\n  trusted_endpoints: [x]\n",
       SettingsFile().string() + ": line 3, column 20: illegal map value"},
      {"NUL byte", std::string("history: false\n\0", 16),
       SettingsFile().string() + ": line 2, column 1: a NUL byte (not a text file)"},
      {"alias bomb", bomb,
       SettingsFile().string() +
           ": the settings expand to more than 1048576 bytes (aliases repeating a large value)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(SettingsFile(), c.text);
    const std::string warning = "Warning: settings file ignored: " + c.problem + "\n";
    ProcessResult login = Dozurazi({"auth", "login", "--endpoint", mock_->BaseURL()}, kToken);
    EXPECT_EQ(login.status, 1);
    EXPECT_TRUE(login.err.starts_with(warning)) << login.err;
    EXPECT_NE(login.err.find("Error: the settings file cannot be used: " + c.problem +
                             ". Fix the file or move it away, then log in again\n"),
              std::string::npos)
        << login.err;
    EXPECT_EQ(ReadFile(SettingsFile()), c.text);
    EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));
    EXPECT_TRUE(ValidateAuthorizations().empty());

    ProcessResult status = Dozurazi({"auth", "status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.err, warning);
  }
}

// Logging out through a link takes the token out of the file it points to.
TEST_F(AuthBinaryTest, LogoutThroughALinkRemovesTheTokenFromItsTarget) {
  const std::filesystem::path target = home_ / "dotfiles" / "credentials.json";
  StoreCredentials(kToken);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::rename(CredentialsFile(), target);
  std::filesystem::create_symlink(target, CredentialsFile());
  ProcessResult result = Dozurazi({"auth", "logout"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Removed " + target.string() + " (the file " + CredentialsFile().string() +
                            " links to)\n" + "Logged out from ops@example.com\n");
  EXPECT_FALSE(std::filesystem::exists(target));
  // The link stays, dangling: no login, and nothing to remove.
  ProcessResult again = Dozurazi({"auth", "logout"});
  EXPECT_EQ(again.out, "Not currently logged in.\nNo login was stored: " +
                           CredentialsFile().string() + " links to a file that does not exist\n");
  EXPECT_TRUE(std::filesystem::is_symlink(CredentialsFile()));
}

// `--token -` reads the token from stdin, so it stays out of the process list.
TEST_F(AuthBinaryTest, TokenDashReadsTheTokenFromStdin) {
  ProcessResult result =
      Dozurazi({"auth", "login", "--token", "-", "--endpoint", mock_->BaseURL()}, kToken + "\n");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ValidateAuthorizations(), std::vector<std::string>{"Bearer " + kToken});
  EXPECT_NE(ReadFile(CredentialsFile()).find(kToken), std::string::npos);
}

TEST_F(AuthBinaryTest, LogoutTwiceThenStatus) {
  StoreCredentials(kToken);
  ProcessResult first = Dozurazi({"auth", "logout"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Logged out from ops@example.com\n");
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));

  ProcessResult second = Dozurazi({"auth", "logout"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "Not currently logged in.\n");

  ProcessResult status = Dozurazi({"auth", "status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_EQ(status.out, "Not logged in.\n\nRun 'vexlarai auth login' to authenticate.\n");
  EXPECT_TRUE(mock_->Requests().empty());
}

// A credentials file that cannot be read or decoded means no login, but
// would stay forever; logout clears it and says so.
TEST_F(AuthBinaryTest, LogoutRemovesAnUnusableCredentialsFile) {
  WriteFile(CredentialsFile(), "{broken");
  ProcessResult result = Dozurazi({"auth", "logout"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Not currently logged in.\nRemoved the unusable credentials file " +
                            CredentialsFile().string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));
  EXPECT_EQ(Dozurazi({"auth", "logout"}).out, "Not currently logged in.\n");
}

// The stored e-mail and account name came from the service: on a terminal
// their escape sequences arrive neutralised.
TEST_F(AuthBinaryTest, StatusNeutralisesStoredServiceTextOnATerminal) {
  StoreCredentials(kToken, "ops@example.com\x1b]0;owned\x07");
  ProcessOptions on_terminal;
  on_terminal.stdout_on_pty = true;
  ProcessResult shown = Dozurazi({"auth", "status"}, "", on_terminal);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Logged in as: ops@example.com\xEF\xBF\xBD]0;owned\xEF\xBF\xBD"),
            std::string::npos)
      << shown.out;
  // Into a pipe the text stays as stored.
  EXPECT_NE(Dozurazi({"auth", "status"}).out.find("ops@example.com\x1b]0;owned\x07"),
            std::string::npos);
}

TEST_F(AuthBinaryTest, LogoutWithoutAStoredEmail) {
  StoreCredentials(kToken, "");
  ProcessResult result = Dozurazi({"auth", "logout"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Logged out successfully.\n");
}

// The binary on a pseudo-terminal: stdin, stdout and stderr all on it, as in
// an interactive shell.
class TerminalSession {
 public:
  TerminalSession(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
    // Read before the program runs: afterwards it may already have turned echo off.
    echo_at_start_ = EchoOn();
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(slave);
  }
  ~TerminalSession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  bool EchoOnAtStart() const { return echo_at_start_; }
  bool EchoOn() const {
    termios modes{};
    return tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
  }
  void Type(const std::string& text) { (void)!write(master_, text.data(), text.size()); }

  // Reads until `done` holds or the time runs out; true when it held.
  template <typename Done>
  bool ReadUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0) {
        char buffer[1024];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<size_t>(n));
        if (n <= 0 && done()) return true;
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return true;
  }
  bool ReadUntilText(const std::string& text) {
    return ReadUntil([&] { return output_.find(text) != std::string::npos; });
  }

  // Drains the rest of the output and waits for the process's end.
  int Wait() {
    int status = 0;
    ReadUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    // Collect what is still buffered on the terminal after the end.
    ReadUntil([] { return false; }, std::chrono::milliseconds(50));
    pid_ = -1;
    return status;
  }

  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool echo_at_start_ = false;
  std::string output_;
};

TEST_F(AuthBinaryTest, TerminalPromptHidesTheTokenAndRestoresEcho) {
  TerminalSession session({DOZURAZI_BINARY, "auth", "login", "--endpoint", mock_->BaseURL()},
                          Env());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.EchoOnAtStart());
  ASSERT_TRUE(session.ReadUntilText("Enter your API token: ")) << session.output();
  ASSERT_TRUE(session.ReadUntil([&] { return !session.EchoOn(); })) << "echo stayed on";
  session.Type(kToken + "\n");
  int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.output();
  EXPECT_EQ(session.output().find(kToken), std::string::npos) << session.output();
  EXPECT_NE(session.output().find("Enter your API token: \r\nValidating token with "),
            std::string::npos)
      << session.output();
  EXPECT_NE(session.output().find("✓ Logged in as ops@example.com"), std::string::npos);
  EXPECT_TRUE(session.EchoOn());
  EXPECT_EQ(ValidateAuthorizations(), std::vector<std::string>{"Bearer " + kToken});
}

TEST_F(AuthBinaryTest, InterruptedPromptRestoresEcho) {
  TerminalSession session({DOZURAZI_BINARY, "auth", "login", "--endpoint", mock_->BaseURL()},
                          Env());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntilText("Enter your API token: ")) << session.output();
  ASSERT_TRUE(session.ReadUntil([&] { return !session.EchoOn(); })) << "echo stayed on";
  session.Type("vxl_half");
  session.Type("\x03");  // Ctrl+C
  int status = session.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(session.EchoOn());
  EXPECT_EQ(session.output().find("vxl_half"), std::string::npos) << session.output();
  EXPECT_TRUE(mock_->Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile()));
}

// --debug and VEXLAR_DEBUG=1 trace every request on stderr, never the token.
TEST_F(AuthBinaryTest, DebugTracesRequestsWithoutTheToken) {
  StoreCredentials(kToken);
  const std::string line = "debug: GET " + mock_->BaseURL() + "/cli/auth/validate -> 200 in ";
  const std::string transport = " ms (proxy: none (direct); CA: the system store)\n";
  for (bool by_variable : {false, true}) {
    extra_env_ = {"https_proxy=http://user:secret@proxy.example:3128"};
    std::vector<std::string> args = {"auth", "status", "--endpoint", mock_->BaseURL()};
    if (by_variable) {
      extra_env_.push_back("VEXLAR_DEBUG=1");
    } else {
      args.push_back("--debug");
    }
    ProcessResult result = Dozurazi(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(transport), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(kToken), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("debug:"), std::string::npos) << result.out;
  }
  extra_env_ = {"VEXLAR_DEBUG=0"};
  EXPECT_EQ(Dozurazi({"auth", "status", "--endpoint", mock_->BaseURL()}).err.find("debug:"),
            std::string::npos);
}

}  // namespace
}  // namespace dozurazi::cli
