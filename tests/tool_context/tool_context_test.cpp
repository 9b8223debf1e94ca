#include "tool_context/tool_context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/platform.h"

namespace dozurazi::tool_context {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ToolContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tool_context_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The branch is the fake git's answer: a GIT_ variable keeps the files of
    // a repository around the test from deciding it.
    setenv("GIT_DIR", (dir_ / "no-repository").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("GIT_DIR");
    fs::remove_all(dir_);
  }

  // A fake program whose body is a sh `case "$*"` over its argument lists.
  void AddTool(const std::string& name, const std::string& cases) {
    auto path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\ncase \"$*\" in\n" << cases << "\n*) exit 9;;\nesac\n";
    chmod(path.c_str(), 0755);
  }

  ToolContextOptions Options(std::map<std::string, std::string> env = {}) {
    ToolContextOptions o;
    o.search_path = dir_.string();
    o.getenv = [env](const std::string& name) {
      auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    };
    return o;
  }

  std::string OSJSON(const std::string& shell_part) {
    return std::string("{\"os\":\"") + core::TargetOS() + "\",\"arch\":\"" + core::TargetArch() +
           "\"" + shell_part + ",\"cwd\":\"" + fs::current_path().filename().string() + "\"}";
  }

  fs::path dir_;
};

TEST_F(ToolContextTest, NoToolsGivesOnlyTheOS) {
  auto ctx =
      GatherLocalToolContext(core::Context::Background(), Options({{"AWS_PROFILE", "prod"}}));
  EXPECT_EQ(ctx.ToJSON(), "{\"os\":" + OSJSON("") + "}");

  ctx = GatherLocalToolContext(core::Context::Background(), Options({{"SHELL", "/usr/bin/bash"}}));
  EXPECT_EQ(ctx.ToJSON(), "{\"os\":" + OSJSON(",\"shell\":\"bash\"") + "}");
}

TEST_F(ToolContextTest, FakeToolsFillTheirFieldsInWireOrder) {
  AddTool("kubectl",
          "'version --client=true -o yaml') printf 'clientVersion:\\n  gitVersion: "
          "\"v1.30.0\"\\nserverVersion:\\n  gitVersion: v9\\n';;\n"
          "'config current-context') echo 'error: no context' >&2; exit 1;;\n"
          "'config view --minify -o jsonpath={.contexts[0].context.namespace}') ;;");
  AddTool("aws", "'--version') exit 255;;");
  AddTool("gcloud",
          "'--version') printf 'Google Cloud SDK 470.0.0\\nbq 2.1\\n';;\n"
          "'config get-value project --quiet') echo ' my-project ';;\n"
          "'config get-value account --quiet') echo me@example.com;;");
  AddTool("helm", "'version --short') ;;");
  AddTool("terraform", "'version') printf 'Terraform v1.5.0\\non linux_amd64\\n';;");
  AddTool("git",
          "'--version') echo 'git version 2.39.2';;\n"
          "'rev-parse --abbrev-ref HEAD') echo HEAD;;");
  auto ctx = GatherLocalToolContext(core::Context::Background(),
                                    Options({{"AWS_DEFAULT_REGION", "eu-west-1"}}));
  EXPECT_EQ(ctx.ToJSON(),
            "{\"os\":" + OSJSON("") +
                ",\"kubectl\":{\"version\":\"v1.30.0\"}"
                ",\"aws\":{\"region\":\"eu-west-1\"}"
                ",\"gcloud\":{\"version\":\"Google Cloud SDK 470.0.0\",\"project\":\"my-project\","
                "\"account\":\"me@example.com\"}"
                ",\"helm\":{}"
                ",\"terraform\":{\"version\":\"Terraform v1.5.0\"}"
                ",\"git\":{\"version\":\"git version 2.39.2\"}}");
}

TEST_F(ToolContextTest, FailingHelmAndBranchRules) {
  AddTool("helm", "'version --short') exit 1;;");
  AddTool("git",
          "'--version') echo 'git version 2.39.2';;\n"
          "'rev-parse --abbrev-ref HEAD') echo main;;");
  auto ctx = GatherLocalToolContext(core::Context::Background(), Options());
  EXPECT_FALSE(ctx.Helm.has_value());
  ASSERT_TRUE(ctx.Git.has_value());
  EXPECT_EQ(ctx.Git->Branch, "main");
}

TEST_F(ToolContextTest, HangingProbeIsCutAtTheBudget) {
  AddTool("kubectl", "*) /bin/sleep 30;;");
  AddTool("git", "'--version') echo 'git version 2.39.2';;");
  auto options = Options();
  options.budget = 300ms;
  auto start = core::Clock::now();
  auto ctx = GatherLocalToolContext(core::Context::Background(), options);
  EXPECT_LT(core::Clock::now() - start, 1500ms);
  EXPECT_FALSE(ctx.Kubectl.has_value());
  ASSERT_TRUE(ctx.Git.has_value());

  // The caller's shorter deadline wins over the budget.
  options.budget = 10s;
  auto [short_ctx, cancel] = core::WithTimeout(core::Context::Background(), 200ms);
  start = core::Clock::now();
  ctx = GatherLocalToolContext(short_ctx, options);
  EXPECT_LT(core::Clock::now() - start, 1500ms);
  EXPECT_FALSE(ctx.Kubectl.has_value());
}

TEST(ToolContextTextTest, FirstLineFirstWordAndYAMLField) {
  EXPECT_EQ(detail::firstLine("  Terraform v1.5.0 \non linux"), "Terraform v1.5.0");
  EXPECT_EQ(detail::firstLine(" one "), "one");
  EXPECT_EQ(detail::firstWord("  aws-cli/2.15.0 Python/3.11\n"), "aws-cli/2.15.0");
  EXPECT_EQ(detail::firstWord("a\tb"), "a");
  EXPECT_EQ(detail::firstWord("\u00a0x y"), "x");
  const std::string yaml =
      "clientVersion:\n  gitVersion: \"v1.2.3\"\nserverVersion:\n  "
      "gitVersion: v9\n";
  EXPECT_EQ(detail::extractYAMLField(yaml, "gitVersion:"), "v1.2.3");
  EXPECT_EQ(detail::extractYAMLField("a: \"\"x\"\"", "a:"), "x");
  EXPECT_EQ(detail::extractYAMLField(yaml, "missing:"), "");
}

TEST(ToolContextTextTest, PlainlyWrongValuesAreMended) {
  const std::pair<const char*, const char*> gcloud[] = {
      {"(unset)\n", ""},
      {"Your active configuration is: [work]\n(unset)\n", ""},
      {"Your active configuration is: [work]\nmy-project\n", "my-project"},
      {" me@example.com \n", "me@example.com"},
  };
  for (auto [output, value] : gcloud) EXPECT_EQ(detail::GCloudValue(output), value) << output;

  const std::pair<const char*, const char*> terraform[] = {
      {"There are some problems with the CLI configuration:\n\u2502 Warning: x\n\n"
       "Terraform v1.11.4\non linux_amd64\n",
       "Terraform v1.11.4"},
      {"Terraform v1.5.0\non linux_amd64\n", "Terraform v1.5.0"},
      {"  something else\nsecond\n", "something else"},
  };
  for (auto [output, value] : terraform) {
    EXPECT_EQ(detail::TerraformVersion(output), value) << output;
  }
}

}  // namespace
}  // namespace dozurazi::tool_context
