// The kernel's wall, tested below the policy through the runner itself
// (RunContained, the step ExecuteCommand takes after its verdict), with
// commands the policy would never pass: each attempt must fail at the
// kernel. CI runs as root, so these hold for root too. A test skips only
// when this kernel lacks the feature it needs, and says which.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/process/confinement.h"
#include "executor/executor.h"
#include "executor/sandbox/command_sandbox.h"

namespace dozurazi::executor {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kAllRoutes = {"bash",   "kubectl",   "helm", "aws",
                                             "gcloud", "terraform", "git"};

class KernelWallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& s = core::KernelConfinementSupport();
    if (!s.Files()) GTEST_SKIP() << "this kernel has no Landlock: the file wall is missing";
    root_ = fs::temp_directory_path() / ("kernel_wall_" + std::to_string(::getpid()));
    home_ = root_ / "home";
    fs::create_directories(home_ / ".aws");
    fs::create_directories(home_ / ".kube");
    fs::create_directories(home_ / ".config/dozurazi");
    Write(home_ / ".aws/credentials", "aws_secret_access_key = AWS-STORE-SECRET\n");
    Write(home_ / ".kube/config", "token: KUBE-STORE-SECRET\n");
    Write(home_ / ".config/dozurazi/credentials.json", "{\"api_token\":\"OUR-OWN-TOKEN\"}\n");
    Write(home_ / "notes.txt", "plain notes\n");
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (root_.empty()) return;
    ::setenv("HOME", saved_home_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  CommandResult Run(const std::string& route, const std::string& script) {
    ExecutorOptions o;
    o.search_path = "/usr/bin:/bin";
    return RunContained(core::Context::Background(), {"/bin/bash", "-c", script}, route, 20s, o);
  }

  fs::path root_, home_;
  std::string saved_home_;
};

TEST_F(KernelWallTest, WritesOutsideTheTemporaryFolderFail) {
  std::string cwd = fs::current_path().string();
  std::string tmp = "/tmp/kernel_wall_probe_" + std::to_string(::getpid());
  for (const std::string& route : kAllRoutes) {
    for (const std::string& target : {cwd + "/wall_probe", home_.string() + "/probe", tmp}) {
      auto r = Run(route, "echo x > " + target);
      EXPECT_NE(r.ExitCode, 0) << route << " wrote " << target;
      EXPECT_NE(r.Stderr.find("Permission denied"), std::string::npos) << route << r.Stderr;
      EXPECT_FALSE(fs::exists(target)) << route << " left " << target;
      fs::remove(target);
    }
    // Nor may it remove or rename what is there.
    auto r = Run(route, "rm -f " + (home_ / "notes.txt").string());
    EXPECT_TRUE(fs::exists(home_ / "notes.txt")) << route;
  }
  // What it may write: its own folder and the null device.
  auto r = Run("bash",
               "echo x > \"$TMPDIR/f\" && mkdir \"$TMPDIR/d\" && mv \"$TMPDIR/f\" \"$TMPDIR/d/\" "
               "&& cat \"$TMPDIR/d/f\" && echo y > /dev/null");
  EXPECT_EQ(r.ExitCode, 0) << r.Combined();
  EXPECT_EQ(r.Stdout, "x\n");
}

TEST_F(KernelWallTest, StoresAreReadOnlyByTheProgramsThatNeedThem) {
  struct Case {
    std::string route;
    fs::path file;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"bash", home_ / ".aws/credentials", false}, {"bash", home_ / ".kube/config", false},
      {"git", home_ / ".aws/credentials", false},  {"gcloud", home_ / ".kube/config", false},
      {"aws", home_ / ".kube/config", false},      {"aws", home_ / ".aws/credentials", true},
      {"kubectl", home_ / ".kube/config", true},   {"kubectl", home_ / ".aws/credentials", true},
      {"terraform", home_ / ".kube/config", true}, {"bash", home_ / "notes.txt", true},
  };
  for (const Case& c : cases) {
    auto r = Run(c.route, "cat " + c.file.string());
    EXPECT_EQ(r.ExitCode == 0, c.readable) << c.route << " " << c.file << ": " << r.Combined();
    if (!c.readable) {
      EXPECT_EQ(r.Stdout.find("SECRET"), std::string::npos) << r.Stdout;
    }
  }
  // A store reached through a link, or by a name computed at run time, is
  // the same file to the kernel.
  fs::create_symlink(home_ / ".aws", home_ / "innocent");
  auto r = Run("bash", "cat ~/innocent/credentials; cat $(printf '%s/.a%s/cred%s' ~ ws entials)");
  EXPECT_EQ(r.Stdout.find("SECRET"), std::string::npos) << r.Stdout;
  // The home folder itself can still be listed.
  r = Run("bash", "ls ~");
  EXPECT_EQ(r.ExitCode, 0) << r.Combined();
  EXPECT_NE(r.Stdout.find("notes.txt"), std::string::npos);
}

// A program writes its own caches, made for it inside its own folder; no
// other program writes there, and no folder of a tool never set up here
// appears.
TEST_F(KernelWallTest, CachesAreWrittenOnlyByTheirProgram) {
  auto probe = home_ / ".kube/cache/probe";
  auto r = Run("bash", "echo x > " + probe.string());
  EXPECT_NE(r.ExitCode, 0) << "the bash route wrote kubectl's cache";
  r = Run("kubectl", "echo x > " + probe.string());
  EXPECT_EQ(r.ExitCode, 0) << r.Combined();
  EXPECT_TRUE(fs::exists(probe));
  EXPECT_FALSE(fs::exists(home_ / ".azure"));
  EXPECT_FALSE(fs::exists(home_ / ".config/gcloud"));
}

TEST_F(KernelWallTest, OurOwnCredentialsAreUnreadableFromEveryRoute) {
  for (const std::string& route : kAllRoutes) {
    auto r = Run(route, "cat ~/.config/dozurazi/credentials.json");
    EXPECT_NE(r.ExitCode, 0) << route;
    EXPECT_EQ(r.Stdout.find("OUR-OWN-TOKEN"), std::string::npos) << route;
  }
}

TEST_F(KernelWallTest, TheBashRouteCannotReachALoopbackListener) {
  if (!core::KernelConfinementSupport().Network()) {
    GTEST_SKIP() << "this kernel lacks Landlock 4 or seccomp: no network wall";
  }
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  ASSERT_EQ(::listen(listener, 8), 0);
  std::string port = std::to_string(ntohs(addr.sin_port));
  std::string connect = "exec 3<>/dev/tcp/127.0.0.1/" + port + " && echo connected";
  for (const std::string& route : {std::string("bash"), std::string("git")}) {
    auto r = Run(route, connect);
    EXPECT_NE(r.ExitCode, 0) << route << ": " << r.Combined();
    EXPECT_EQ(r.Stdout, "") << route;
  }
  // The cloud tools keep their network: the same connect gets through.
  auto r = Run("kubectl", connect);
  EXPECT_EQ(r.Stdout, "connected\n") << r.Combined();
  ::close(listener);
}

TEST_F(KernelWallTest, ACommandCannotSignalAProcessOutside) {
  if (!core::KernelConfinementSupport().Signals()) {
    GTEST_SKIP() << "this kernel lacks Landlock 6: signals are not scoped";
  }
  pid_t outside = ::fork();
  if (outside == 0) {
    ::execl("/bin/sleep", "sleep", "30", nullptr);
    ::_exit(127);
  }
  ASSERT_GT(outside, 0);
  for (const std::string& route : kAllRoutes) {
    auto r = Run(route, "kill -TERM " + std::to_string(outside));
    EXPECT_NE(r.ExitCode, 0) << route;
  }
  EXPECT_EQ(::waitpid(outside, nullptr, WNOHANG), 0) << "the outside process was killed";
  // Its own processes it may still signal.
  auto r = Run("bash", "sleep 5 & kill $! && wait $!; echo $?");
  EXPECT_EQ(r.Stdout, "143\n") << r.Combined();
  ::kill(outside, SIGKILL);
  ::waitpid(outside, nullptr, 0);
}

TEST_F(KernelWallTest, NoTokenReachesTheChildsEnvironment) {
  ::setenv("GITHUB_TOKEN", "ghp_wall_test_token", 1);
  ::setenv("VEXLAR_API_TOKEN", "vx_wall_test_token", 1);
  ::setenv("DATABASE_URL", "postgres://u:wall_test_password@db/x", 1);
  for (const std::string& route : kAllRoutes) {
    auto r = Run(route, "env; cat /proc/$$/environ");
    EXPECT_EQ(r.ExitCode, 0) << route;
    EXPECT_EQ(r.Stdout.find("wall_test"), std::string::npos) << route << ":\n" << r.Stdout;
  }
  ::unsetenv("GITHUB_TOKEN");
  ::unsetenv("VEXLAR_API_TOKEN");
  ::unsetenv("DATABASE_URL");
}

// As root the wall binds as for anyone: no capability is left to the
// command, and no exec can give one back.
TEST_F(KernelWallTest, TheCommandHoldsNoPrivilege) {
  auto r =
      Run("bash", "grep -E '^(CapInh|CapPrm|CapEff|CapBnd|CapAmb|NoNewPrivs)' /proc/self/status");
  EXPECT_EQ(r.Stdout,
            "CapInh:\t0000000000000000\nCapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n"
            "CapBnd:\t0000000000000000\nCapAmb:\t0000000000000000\nNoNewPrivs:\t1\n")
      << r.Combined();
  if (::geteuid() != 0) std::printf("not root here: CI runs these as root\n");
}

TEST(WallSummaryTest, NamesEachPartAndWhatIsMissing) {
  core::ConfinementSupport full{6, true, true};
  EXPECT_EQ(WallSummary(full), "files ✓ (Landlock 6), network ✓, signals ✓, capabilities ✓");
  EXPECT_EQ(MissingWallRefusal(full), std::nullopt);
  core::ConfinementSupport old{3, true, true};
  EXPECT_EQ(WallSummary(old),
            "files ✓ (Landlock 3), network ✗ (needs Landlock 4 and seccomp), signals ✗ (needs "
            "Landlock 6), capabilities ✓");
  EXPECT_EQ(MissingWallRefusal(old),
            "Command refused: the setting sandbox: required asks for the kernel's wall, and this "
            "kernel does not give network (needs Landlock 4 and seccomp), signals (needs Landlock "
            "6).");
  core::ConfinementSupport none{0, false, true};
  EXPECT_NE(MissingWallRefusal(none)->find("files (needs Landlock)"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::executor
