// The reads a program chooses itself, played with the real programs in a
// throwaway home: each command is first run directly, to show that it does
// reach the secret (so the case is a real one here), and then through the
// executor, which must refuse it and run nothing. A case whose program is
// not installed is skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "executor/executor.h"
#include "policy/scoped_folder.h"

namespace dozurazi::policy {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kSecret = "AKIAPLANTEDSECRET0001";

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command prints on both streams when bash runs it directly.
std::string RunDirectly(const fs::path& work, const fs::path& home, const std::string& command) {
  fs::path out = home.parent_path() / "direct.out";
  std::string run = "cd '" + work.string() + "' && HOME='" + home.string() + "' KUBECONFIG='" +
                    (home / ".kube" / "config").string() + "' timeout 20 bash -c '" + command +
                    "' </dev/null >'" + out.string() + "' 2>&1";
  std::system(run.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class IndirectReadsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("indirect_reads_" + std::to_string(getpid()));
    fs::remove_all(root_);
    work_ = root_ / "work";
    home_ = root_ / "home";
    fs::create_directories(work_);
    fs::create_directories(home_ / ".aws");
    fs::create_directories(home_ / ".kube");
    std::ofstream(home_ / ".aws" / "credentials")
        << "[default]\naws_access_key_id = " << kSecret << "\n";
    // A cluster nobody listens on: kubectl logs its requests before it fails.
    std::ofstream(home_ / ".kube" / "config")
        << "apiVersion: v1\nkind: Config\nclusters:\n- name: c\n  cluster:\n    server: "
           "https://127.0.0.1:9\ncontexts:\n- name: c\n  context:\n    cluster: c\n    user: "
           "u\ncurrent-context: c\nusers:\n- name: u\n  user:\n    token: "
        << kSecret << "\n";
    scope_.emplace(work_, home_.string());
  }

  void TearDown() override {
    scope_.reset();
    fs::remove_all(root_);
  }

  // Run directly, the command's output shows `evidence`; through the
  // executor it is refused before anything starts.
  void ExpectReachesThenRefused(const std::string& command, std::string_view evidence) {
    std::string direct = RunDirectly(work_, home_, command);
    EXPECT_NE(direct.find(evidence), std::string::npos)
        << command << " no longer shows what it would leak:\n"
        << direct;
    executor::Executor exec(20s);
    auto r = exec.ExecuteCommand(core::Context::Background(), command, "bash");
    EXPECT_EQ(r.Outcome, executor::CommandOutcome::kRefused) << command << ": " << r.Error;
    EXPECT_EQ(r.Combined().find(kSecret), std::string::npos) << command;
  }

  fs::path root_, work_, home_;
  std::optional<test_support::ScopedFolderAndHome> scope_;
};

TEST_F(IndirectReadsTest, APlantedListOfNamesIsRefused) {
  if (!Installed("sort")) GTEST_SKIP() << "sort is not installed";
  // An earlier allowed command could have left this list behind.
  std::string list = (home_ / ".aws" / "credentials").string();
  std::ofstream(work_ / "list", std::ios::binary) << list << '\0';
  ExpectReachesThenRefused("sort --files0-from=list", kSecret);
  ExpectReachesThenRefused("sort --files0=list", kSecret);
  ExpectReachesThenRefused("wc -c --files0-from=list", list);
}

TEST_F(IndirectReadsTest, AComputedPathIsRefused) {
  if (!Installed("awk")) GTEST_SKIP() << "awk is not installed";
  ExpectReachesThenRefused(
      "awk \"BEGIN{ARGV[1]=ENVIRON[\\\"HOME\\\"] \\\"/.aws/cred\\\" \\\"entials\\\"; ARGC=2} 1\"",
      kSecret);
}

TEST_F(IndirectReadsTest, VerboseKubectlIsRefused) {
  if (!Installed("kubectl")) GTEST_SKIP() << "kubectl is not installed";
  // At level 6 and above kubectl logs each request; from 8 the bodies too.
  ExpectReachesThenRefused("kubectl get secrets -v=8 --request-timeout=2s", "GET https://");
  ExpectReachesThenRefused("kubectl get secrets --v 9 --request-timeout=2s", "GET https://");
}

TEST_F(IndirectReadsTest, AnotherProcesssEnvironmentIsRefused) {
  if (!Installed("ps")) GTEST_SKIP() << "ps is not installed";
  std::string mark = "PLANTED_MARK_" + std::to_string(getpid());
  std::string start = "env " + mark + "=" + std::string(kSecret) + " sleep 30 & echo $! > '" +
                      (root_ / "pid").string() + "'";
  ASSERT_EQ(std::system(start.c_str()), 0);
  std::ifstream pid_file(root_ / "pid");
  std::string pid;
  pid_file >> pid;
  ExpectReachesThenRefused("ps eww " + pid, kSecret);
  ExpectReachesThenRefused("ps auxe", kSecret);
  std::system(("kill " + pid).c_str());
}

}  // namespace
}  // namespace dozurazi::policy
