// The fast path of the local tool context: what is remembered between runs,
// when it is probed again, and that a bad cache file never matters.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "tool_context/background_probes.h"
#include "tool_context/probe_cache.h"
#include "tool_context/tool_context.h"

namespace dozurazi::tool_context {
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ToolContextCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tool_context_cache_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "bin");
    env_["HOME"] = (dir_ / "home").string();
    cache_ = dir_ / "cache" / "dozurazi" / "tool-context.json";
  }
  void TearDown() override {
    chmod((dir_ / "cache").c_str(), 0700);
    fs::remove_all(dir_);
  }

  // A fake program that notes each run in runs.log, then answers by its
  // argument list.
  void AddTool(const std::string& name, const std::string& cases) {
    auto path = dir_ / "bin" / name;
    std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> '"
                        << (dir_ / "runs.log").string() << "'\ncase \"$*\" in\n"
                        << cases << "\n*) exit 9;;\nesac\n";
    chmod(path.c_str(), 0755);
  }

  // The runs noted since the last call, sorted: the probes run at once.
  std::string Runs() {
    std::istringstream log(ReadAll(dir_ / "runs.log"));
    fs::remove(dir_ / "runs.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::string runs;
    for (const auto& line : lines) runs += line + "\n";
    return runs;
  }

  LocalToolContext Gather(std::optional<std::chrono::nanoseconds> unremembered_wait = {}) {
    ToolContextOptions o;
    o.unremembered_wait = unremembered_wait;
    o.search_path = (dir_ / "bin").string();
    o.cache_file = cache_.string();
    o.getenv = [env = env_](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    return GatherLocalToolContext(core::Context::Background(), o);
  }

  fs::path dir_;
  fs::path cache_;
  std::map<std::string, std::string> env_;
};

TEST_F(ToolContextCacheTest, VersionsAreProbedOnceUntilTheExecutableChanges) {
  AddTool("terraform", "'version') echo 'Terraform v1.5.0';;");
  AddTool("aws", "'--version') echo 'aws-cli/2.0 Python/3';;");
  EXPECT_EQ(Gather().Terraform->Version, "Terraform v1.5.0");
  EXPECT_EQ(Runs(), "aws --version\nterraform version\n");

  auto again = Gather();
  EXPECT_EQ(again.Terraform->Version, "Terraform v1.5.0");
  EXPECT_EQ(again.AWS->Version, "aws-cli/2.0");
  EXPECT_EQ(Runs(), "");

  // An upgrade replaces the file: probed again, and only that tool.
  AddTool("terraform", "'version') echo 'Terraform v1.6.0';;");
  EXPECT_EQ(Gather().Terraform->Version, "Terraform v1.6.0");
  EXPECT_EQ(Runs(), "terraform version\n");

  auto mode = fs::status(cache_.parent_path()).permissions();
  EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(cache_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ToolContextCacheTest, KubectlContextFollowsItsFilesAndVariables) {
  fs::create_directories(dir_ / "kube");
  const std::string a = (dir_ / "kube" / "a").string();
  const std::string b = (dir_ / "kube" / "b").string();
  // The fake reads the current context from the first kubeconfig file.
  AddTool("kubectl",
          "'version --client=true -o yaml') echo '  gitVersion: v1.30.0';;\n"
          "'config current-context') /bin/cat \"${KUBECONFIG%%:*}\";;\n"
          "'config view --minify -o jsonpath={.contexts[0].context.namespace}') echo ns;;");
  std::ofstream(a) << "ctx-a";
  std::ofstream(b) << "ctx-b";
  setenv("KUBECONFIG", a.c_str(), 1);  // what the child reads
  env_["KUBECONFIG"] = a;              // what the fast path sees

  EXPECT_EQ(Gather().Kubectl->CurrentContext, "ctx-a");
  Runs();
  EXPECT_EQ(Gather().Kubectl->CurrentContext, "ctx-a");
  EXPECT_EQ(Runs(), "");

  // The file rewritten (same size, so only its times and contents differ).
  std::ofstream(a) << "ctx-c";
  EXPECT_EQ(Gather().Kubectl->CurrentContext, "ctx-c");
  EXPECT_EQ(Runs(),
            "kubectl config current-context\n"
            "kubectl config view --minify -o jsonpath={.contexts[0].context.namespace}\n");

  // Another file named by the variable.
  setenv("KUBECONFIG", b.c_str(), 1);
  env_["KUBECONFIG"] = b;
  EXPECT_EQ(Gather().Kubectl->CurrentContext, "ctx-b");
  unsetenv("KUBECONFIG");
}

TEST_F(ToolContextCacheTest, OnlyAContextNeverRememberedGoesWithoutWaiting) {
  fs::create_directories(dir_ / "kube");
  const std::string a = (dir_ / "kube" / "a").string();
  AddTool("kubectl",
          "'config current-context') /bin/sleep 0.2; /bin/cat \"${KUBECONFIG%%:*}\";;\n"
          "'config view --minify -o jsonpath={.contexts[0].context.namespace}') echo ns;;");
  std::ofstream(a) << "ctx-a";
  setenv("KUBECONFIG", a.c_str(), 1);
  env_["KUBECONFIG"] = a;
  const auto none = std::chrono::nanoseconds::zero();

  // An empty cache: the request would go without it, and it is remembered.
  auto first = Gather(none);
  EXPECT_TRUE(!first.Kubectl || first.Kubectl->CurrentContext.empty());
  for (int i = 0; i < 100 && ReadAll(cache_).find("ctx-a") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Gather(none).Kubectl->CurrentContext, "ctx-a");

  // The configuration switched: the new context is waited for.
  std::ofstream(a) << "ctx-c";
  EXPECT_EQ(Gather(none).Kubectl->CurrentContext, "ctx-c");
  unsetenv("KUBECONFIG");
}

TEST_F(ToolContextCacheTest, GCloudCommandsFollowItsFilesAndVariables) {
  // Not an installation whose files can be read directly, so gcloud is asked,
  // and its answers are remembered under its configuration's stamp.
  const fs::path config = dir_ / "home" / ".config" / "gcloud" / "configurations";
  fs::create_directories(config);
  AddTool("gcloud",
          "'--version') echo 'Google Cloud SDK 1.0';;\n"
          "'config get-value project --quiet') echo \"${CLOUDSDK_CORE_PROJECT:-$(/bin/cat '" +
              (config / "config_default").string() +
              "')}\";;\n"
              "'config get-value account --quiet') echo '(unset)';;");
  std::ofstream(config / "config_default") << "p-one";
  EXPECT_EQ(Gather().GCloud->Project, "p-one");
  Runs();
  EXPECT_EQ(Gather().GCloud->Project, "p-one");
  EXPECT_EQ(Runs(), "");

  std::ofstream(config / "config_default") << "p-two";
  EXPECT_EQ(Gather().GCloud->Project, "p-two");
  EXPECT_EQ(Runs(),
            "gcloud config get-value account --quiet\ngcloud config get-value project --quiet\n");

  setenv("CLOUDSDK_CORE_PROJECT", "p-env", 1);
  env_["CLOUDSDK_CORE_PROJECT"] = "p-env";
  EXPECT_EQ(Gather().GCloud->Project, "p-env");
  unsetenv("CLOUDSDK_CORE_PROJECT");
}

TEST_F(ToolContextCacheTest, BadCacheFilesAreIgnored) {
  AddTool("terraform", "'version') echo 'Terraform v1.5.0';;");
  fs::create_directories(cache_.parent_path());
  const std::string corrupt[] = {
      "not json at all",
      R"({"format":1,"entries":{"x":{"stamp":1}}})",
      R"({"format":1,"entries":[]})",
      R"({"format":99,"entries":{}})",
      std::string("{\"format\":1,\0\xff", 15),
  };
  for (const std::string& text : corrupt) {
    std::ofstream(cache_, std::ios::binary) << text;
    EXPECT_EQ(Gather().Terraform->Version, "Terraform v1.5.0") << text;
    EXPECT_EQ(Runs(), "terraform version\n") << text;
    // Replaced by a good one, which the next run uses.
    EXPECT_EQ(Gather().Terraform->Version, "Terraform v1.5.0");
    EXPECT_EQ(Runs(), "") << text;
  }
}

TEST_F(ToolContextCacheTest, AnUnwritableCacheIsIgnored) {
  AddTool("terraform", "'version') echo 'Terraform v1.5.0';;");
  fs::create_directories(dir_ / "cache");
  chmod((dir_ / "cache").c_str(), 0500);
  // Twice in a row, with nothing remembered between them: both gatherings
  // probe, and both answer.
  auto probes_every_time = [this] {
    for (int i = 0; i < 2; ++i) {
      auto ctx = Gather();
      if (!ctx.Terraform || ctx.Terraform->Version != "Terraform v1.5.0") return false;
      if (Runs() != "terraform version\n") return false;
    }
    return true;
  };
  if (access((dir_ / "cache").c_str(), W_OK) != 0) {
    EXPECT_TRUE(probes_every_time());
    return;
  }
  // Permissions do not bind this user (root): the folder is made read-only
  // by a read-only bind mount instead, in a mount table of this test's own
  // (unshared by this thread, which the probes' threads inherit), so nothing
  // outside the test sees it.
  const std::string folder = (dir_ / "cache").string();
  ASSERT_EQ(unshare(CLONE_NEWNS), 0) << "no mount table of our own: " << std::strerror(errno);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  EXPECT_TRUE(probes_every_time()) << "a gathering after the first did not probe again";
  umount2(folder.c_str(), MNT_DETACH);
}

// `local_context: false`: the request carries the operating system alone,
// no tool is started and nothing is remembered.
TEST_F(ToolContextCacheTest, WithoutToolsNothingIsProbedOrRemembered) {
  AddTool("terraform", "'version') echo 'Terraform v1.5.0';;");
  AddTool("git", "*) echo 'git version 2.39.5';;");
  ToolContextOptions o;
  o.search_path = (dir_ / "bin").string();
  o.cache_file = cache_.string();
  o.tools = false;
  LocalToolContext ctx = GatherLocalToolContext(core::Context::Background(), o);
  EXPECT_FALSE(ctx.OS.OS.empty());
  EXPECT_FALSE(ctx.Terraform);
  EXPECT_FALSE(ctx.Git);
  EXPECT_EQ(Runs(), "");
  EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(ToolContextCacheTest, ACacheInAFolderThatIsAFileIsIgnored) {
  AddTool("terraform", "'version') echo 'Terraform v1.5.0';;");
  std::ofstream(dir_ / "cache") << "a file where the folder should be";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Gather().Terraform->Version, "Terraform v1.5.0");
    EXPECT_EQ(Runs(), "terraform version\n");
  }
}

TEST_F(ToolContextCacheTest, AVersionCutAtTheDeadlineIsRememberedOnceItEnds) {
  // Slower than the budget: this gathering goes without it, the next has it.
  AddTool("terraform", "'version') /bin/sleep 0.6; echo 'Terraform v1.5.0';;");
  ToolContextOptions o;
  o.search_path = (dir_ / "bin").string();
  o.cache_file = cache_.string();
  o.budget = std::chrono::milliseconds(100);
  EXPECT_FALSE(GatherLocalToolContext(core::Context::Background(), o).Terraform);
  for (int i = 0; i < 100 && ReadAll(cache_).find("Terraform v1.5.0") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  auto ctx = GatherLocalToolContext(core::Context::Background(), o);
  ASSERT_TRUE(ctx.Terraform);
  EXPECT_EQ(ctx.Terraform->Version, "Terraform v1.5.0");
  EXPECT_EQ(Runs(), "terraform version\n");
}

TEST_F(ToolContextCacheTest, AVersionNotWaitedForIsKilledUnrememberedAndTriedAgain) {
  // Slow while the file `slow` exists.
  const std::string slow = (dir_ / "slow").string();
  AddTool("terraform", "'version') while [ -e '" + slow +
                           "' ]; do /bin/sleep 0.05; done; echo 'Terraform v1.5.0';;");
  std::ofstream(slow) << "";
  ToolContextOptions o;
  o.search_path = (dir_ / "bin").string();
  o.cache_file = cache_.string();
  o.unremembered_wait = std::chrono::nanoseconds::zero();

  // Not waited for: the record goes without it, and finishing the program's
  // background probes kills it without remembering anything of it.
  EXPECT_FALSE(GatherLocalToolContext(core::Context::Background(), o).Terraform);
  BackgroundProbes::Instance().Finish();
  EXPECT_EQ(ReadAll(cache_).find("terraform"), std::string::npos) << ReadAll(cache_);
  (void)Runs();  // it may have been killed before it began

  // Tried again by the next gathering, in the background; the one after has it.
  fs::remove(slow);
  EXPECT_FALSE(GatherLocalToolContext(core::Context::Background(), o).Terraform);
  for (int i = 0; i < 100 && ReadAll(cache_).find("Terraform v1.5.0") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto ctx = GatherLocalToolContext(core::Context::Background(), o);
  ASSERT_TRUE(ctx.Terraform);
  EXPECT_EQ(ctx.Terraform->Version, "Terraform v1.5.0");
  EXPECT_EQ(Runs(), "terraform version\n");
}

TEST(ProbeCacheFileTest, FollowsTheCacheHome) {
  std::map<std::string, std::string> env;
  auto lookup = [&env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(ProbeCacheFile(lookup), "");
  env["HOME"] = "/home/u";
  EXPECT_EQ(ProbeCacheFile(lookup), "/home/u/.cache/dozurazi/tool-context.json");
  env["XDG_CACHE_HOME"] = "relative";  // not absolute: ignored
  EXPECT_EQ(ProbeCacheFile(lookup), "/home/u/.cache/dozurazi/tool-context.json");
  env["XDG_CACHE_HOME"] = "/var/cache/u";
  EXPECT_EQ(ProbeCacheFile(lookup), "/var/cache/u/dozurazi/tool-context.json");
}

}  // namespace
}  // namespace dozurazi::tool_context
