// The fast path against the slow one with the real tools of this machine:
// for each configuration, the record from remembered versions and files read
// directly must equal, field by field, the record from running every probe
// command with all the time it needs. Each tool works in throwaway folders
// (HOME, CLOUDSDK_CONFIG, KUBECONFIG), so the user's own setup is never
// read or touched. A case is skipped when its tool is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/process/process.h"
#include "tool_context/tool_context.h"

namespace dozurazi::tool_context {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kKubeconfig = R"(apiVersion: v1
kind: Config
clusters:
- cluster: {server: "https://127.0.0.1:6443"}
  name: c1
users:
- name: u1
  user: {token: not-a-secret}
contexts:
- context: {cluster: c1, user: u1, namespace: ns-a}
  name: ctx-a
- context: {cluster: c1, user: u1}
  name: ctx-b
current-context: CURRENT
)";

class ToolContextDifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tool_context_diff_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "gcloud" / "configurations");
    fs::create_directories(dir_ / "kube");
    // Each case runs in a process of its own, so changing the environment
    // here reaches only this case and the tools it starts.
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("CLOUDSDK_CONFIG", (dir_ / "gcloud").c_str(), 1);
    setenv("KUBECONFIG", (dir_ / "kube" / "config").c_str(), 1);
    setenv("CHECKPOINT_DISABLE", "1", 1);  // terraform: no network check
    for (const char* name : {"CLOUDSDK_ACTIVE_CONFIG_NAME", "CLOUDSDK_CORE_PROJECT",
                             "CLOUDSDK_CORE_ACCOUNT", "XDG_CACHE_HOME", "KUBERC"}) {
      unsetenv(name);
    }
    const char* path = std::getenv("PATH");
    setenv("PATH", ((dir_ / "bin").string() + ":" + (path ? path : "")).c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  void Kubeconfig(const std::string& current) {
    std::string text = kKubeconfig;
    text.replace(text.find("CURRENT"), 7, current);
    Write(dir_ / "kube" / "config", text);
  }

  LocalToolContext Gather(bool every_command) {
    ToolContextOptions o;
    o.budget = 120s;
    o.every_command = every_command;
    o.cache_file = (dir_ / "cache" / "tool-context.json").string();
    return GatherLocalToolContext(core::Context::Background(), o);
  }

  // The slow path once, then the fast path twice (probing, then from the
  // cache): all three alike.
  void ExpectFastEqualsSlow(const std::string& what) {
    std::string slow = Gather(true).ToJSON();
    EXPECT_EQ(Gather(false).ToJSON(), slow) << what;
    EXPECT_EQ(Gather(false).ToJSON(), slow) << what << " (remembered)";
  }

  static bool Installed(const char* tool) { return core::LookPath(tool).has_value(); }

  fs::path dir_;
};

TEST_F(ToolContextDifferentialTest, GCloudWithoutAndWithAProject) {
  if (!Installed("gcloud")) GTEST_SKIP() << "gcloud is not installed";
  ExpectFastEqualsSlow("nothing configured");
  auto ctx = Gather(false);
  ASSERT_TRUE(ctx.GCloud);
  EXPECT_EQ(ctx.GCloud->Project, "") << "(unset) is no project";

  Write(dir_ / "gcloud" / "configurations" / "config_default",
        "[core]\nproject = diff-default\naccount = default@example.com\n");
  ExpectFastEqualsSlow("default configuration");
  EXPECT_EQ(Gather(false).GCloud->Project, "diff-default");

  // Another configuration active: gcloud adds a notice that is no value.
  Write(dir_ / "gcloud" / "configurations" / "config_work", "[core]\nproject = diff-work\n");
  Write(dir_ / "gcloud" / "active_config", "work");
  ExpectFastEqualsSlow("work configuration");
  EXPECT_EQ(Gather(false).GCloud->Project, "diff-work");

  // A variable set to the empty text hides the file's account.
  setenv("CLOUDSDK_CORE_PROJECT", "diff-env", 1);
  setenv("CLOUDSDK_CORE_ACCOUNT", "", 1);
  Write(dir_ / "gcloud" / "configurations" / "config_work",
        "[core]\nproject = diff-work\naccount = work@example.com\n");
  ExpectFastEqualsSlow("the variables");
  EXPECT_EQ(Gather(false).GCloud->Account, "");
}

TEST_F(ToolContextDifferentialTest, KubectlWithTwoContexts) {
  if (!Installed("kubectl")) GTEST_SKIP() << "kubectl is not installed";
  ExpectFastEqualsSlow("no kubeconfig");
  Kubeconfig("ctx-a");
  ExpectFastEqualsSlow("ctx-a");
  auto ctx = Gather(false);
  ASSERT_TRUE(ctx.Kubectl);
  EXPECT_EQ(ctx.Kubectl->CurrentContext, "ctx-a");
  EXPECT_EQ(ctx.Kubectl->Namespace, "ns-a");
  Kubeconfig("ctx-b");
  ExpectFastEqualsSlow("ctx-b");
  EXPECT_EQ(Gather(false).Kubectl->CurrentContext, "ctx-b");
}

TEST_F(ToolContextDifferentialTest, AChangedExecutable) {
  // A real tool behind a wrapper in front of the search path; the wrapper is
  // then replaced by one that reports another version.
  const char* tool = Installed("terraform") ? "terraform" : "git";
  auto real = core::LookPath(tool);
  if (!real) GTEST_SKIP() << "neither terraform nor git is installed";
  const std::string version_args = std::string(tool) == "terraform" ? "version" : "--version";
  fs::path wrapper = dir_ / "bin" / tool;
  Write(wrapper, "#!/bin/sh\nexec '" + *real + "' \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  ExpectFastEqualsSlow("the real tool");
  Write(wrapper, "#!/bin/sh\nif [ \"$*\" = '" + version_args +
                     "' ]; then echo 'Terraform v0.0.1-upgraded'; echo 'git version 0.0.1'; "
                     "exit 0; fi\nexec '" +
                     *real + "' \"$@\"\n");
  ExpectFastEqualsSlow("the upgraded tool");
  auto ctx = Gather(false);
  if (ctx.Terraform) {
    EXPECT_EQ(ctx.Terraform->Version, "Terraform v0.0.1-upgraded");
  }
}

}  // namespace
}  // namespace dozurazi::tool_context
