// `doctor` run as the built binary: logged out, a rejected token, and a
// service that cannot be reached.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/build_info.h"
#include "core/process/confinement.h"
#include "e2e_fixture.h"
#include "executor/sandbox/command_sandbox.h"

namespace dozurazi::e2e {
namespace {

class DoctorE2E : public BinaryE2E {
 protected:
  // No tool is on this search path; the binary itself needs none.
  void NoTools() {
    path_ = home_ + "/empty-bin";
    std::filesystem::create_directories(path_);
  }
};

std::string ToolLines(const std::string& icon_and_status) {
  std::string out;
  for (const char* label :
       {"Tool: kubectl:      ", "Tool: aws_cli:      ", "Tool: aws:          ",
        "Tool: bash:         ", "Tool: git:          ", "Tool: gcloud:       ",
        "Tool: helm:         ", "Tool: terraform:    ", "Tool: local_file_read:"}) {
    out += icon_and_status.substr(0, icon_and_status.find(' ')) + " " + label + " " +
           icon_and_status.substr(icon_and_status.find(' ') + 1) + "\n";
  }
  return out;
}

// The kernel's wall as this machine's kernel gives it: a warning where a
// part is missing.
bool WholeWall() {
  return !executor::MissingWallRefusal(core::KernelConfinementSupport());
}
std::string WallLine() {
  return std::string(WholeWall() ? "✓" : "⚠") +
         " Local commands:      " + executor::WallSummary(core::KernelConfinementSupport()) + "\n";
}

TEST_F(DoctorE2E, LoggedOutWithoutToolsGivesTenWarningsAndNoRequest) {
  Serve("{}");
  NoTools();
  RunResult r = Dozurazi({"doctor"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string expected =
      std::string("VEXlar AI CLI Doctor\n====================\n\n") + "Checks:\n-------\n" +
      "✓ Version:             " + core::kVersion + " (" + core::kCommit + ")\n" +
      "✓ Platform:            linux/amd64\n" + "✓ Config directory:    " + home_ +
      "/.config/dozurazi\n" + "✓ Configuration:       Endpoint: " + endpoint_ + "\n" +
      "⚠ Authentication:      Not logged in. Run 'vexlarai auth login'\n" +
      ToolLines("⚠ Not found (optional)") + WallLine() + "\n" + "All checks passed with " +
      std::to_string(WholeWall() ? 10 : 11) + " warning(s)\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_TRUE(mock_->Requests().empty());
}

// A global file the lookups skip is an error here: what it sets is not in force.
TEST_F(DoctorE2E, AnUnusableSettingsFileIsAnError) {
  Serve("{}");
  NoTools();
  const std::string path = home_ + "/.config/dozurazi/config.yaml";
  std::filesystem::create_directories(home_ + "/.config/dozurazi");
  std::ofstream(path) << "endpoint: https://mine\n  bad: [\n";
  RunResult r = Dozurazi({"doctor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("✗ Configuration:       Ignored: " + path + ": line 2, column "),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.err.starts_with("Warning: settings file ignored: " + path + ": line 2, column "))
      << r.err;
}

TEST_F(DoctorE2E, RejectedTokenWithHealthyServiceIsOneError) {
  Serve(R"({"validate":{"tokens":{"vxl_other":{"user_email":"x@example.com"}}}})");
  LogIn("vxl_e2e_token");
  RunResult r = Dozurazi({"doctor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("✓ Authentication:      Logged in as dev@example.com\n"
                       "✗ Token validation:    Token invalid: invalid or expired API token\n"
                       "✓ API connectivity:    Connected to " +
                       endpoint_ + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n\nFound 1 error(s) and "), std::string::npos) << r.out;
  EXPECT_TRUE(
      r.out.ends_with(" warning(s)\n\nPlease address the errors above to use VEXlar AI "
                      "CLI.\n"))
      << r.out;
  EXPECT_TRUE(r.err.ends_with("\n1 error(s) found\n")) << r.err;
}

TEST_F(DoctorE2E, UnreachableServiceIsTwoErrors) {
  LogIn();
  // A port that was just free: nothing listens there.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(probe);
  endpoint_ = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  RunResult r = Dozurazi({"doctor", "--endpoint", endpoint_});
  EXPECT_EQ(r.status, 1);
  // A network fault is not called a bad token.
  EXPECT_NE(r.out.find("✗ Token validation:    could not reach " + endpoint_ + ": "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Token invalid"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("✗ API connectivity:    Cannot reach API: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Found 2 error(s) and "), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.ends_with("\n2 error(s) found\n")) << r.err;
  // --json says why in a field of its own.
  RunResult json = Dozurazi({"doctor", "--json", "--endpoint", endpoint_});
  EXPECT_NE(
      json.out.find(R"("name":"Token validation","status":"error","message":"could not reach )" +
                    endpoint_ + ": "),
      std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("reason":"could not reach )" + endpoint_ + ": "), std::string::npos)
      << json.out;
}

// The same checks as one object, and the same exit status.
TEST_F(DoctorE2E, JsonHasEveryCheckAndTheCounts) {
  Serve(R"({"validate":{"tokens":{"vxl_other":{"user_email":"x@example.com"}}}})");
  struct Case {
    bool logged_in;
    int status;
    int errors;
    size_t checks;
  } cases[] = {{false, 0, 0, 15}, {true, 1, 1, 17}};
  for (const Case& c : cases) {
    if (c.logged_in) LogIn("vxl_e2e_token");
    RunResult r = Dozurazi({"doctor", "--json"});
    EXPECT_EQ(r.status, c.status) << r.err;
    ASSERT_TRUE(r.out.ends_with("}\n")) << r.out;
    nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["errors"], c.errors);
    ASSERT_EQ(report["checks"].size(), c.checks) << r.out;
    EXPECT_EQ(
        report["checks"][0],
        nlohmann::json({{"name", "Version"},
                        {"status", "ok"},
                        {"message", std::string(core::kVersion) + " (" + core::kCommit + ")"}}));
    for (const auto& check : report["checks"]) {
      EXPECT_TRUE(check["status"] == "ok" || check["status"] == "warning" ||
                  check["status"] == "error")
          << check.dump();
    }
    EXPECT_EQ(r.out.find("vxl_e2e_token"), std::string::npos);
  }
}

}  // namespace
}  // namespace dozurazi::e2e
