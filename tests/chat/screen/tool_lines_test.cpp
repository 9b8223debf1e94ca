#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "chat/screen/view/tool_lines.h"
#include "render/style.h"
#include "render/theme.h"

namespace dozurazi::chat {
namespace {

using namespace std::chrono_literals;
using render::ColorProfile;
constexpr auto kPlain = ColorProfile::kNone;
constexpr auto kColor = ColorProfile::kTrueColor;

std::string fg(std::string_view color, std::string_view text) {
  return render::Style().Foreground(color).Render(text, kColor);
}

ToolStatus localCommand(std::string_view status) {
  ToolStatus t;
  t.Tool = "kubectl";
  t.SetStatus(status);
  t.Location = "cli";
  t.Description = "List pods";
  t.Command = "kubectl get pods -A";
  return t;
}

// A probe over a fixed set of installed programs and a fixed kubectl answer.
ToolProbe fakeProbe(std::set<std::string, std::less<>> installed,
                    std::optional<std::string> kube = std::nullopt) {
  return ToolProbe{[installed](std::string_view program) { return installed.contains(program); },
                   [kube] { return kube; }};
}

TEST(FormatToolLineTest, NullGivesNothing) {
  EXPECT_EQ(FormatToolLine(nullptr, 80, kPlain), "");
}

TEST(FormatToolLineTest, RunningLocalCommandShowsBadgeNameElapsedAndCommand) {
  auto now = Clock::now();
  ToolStatus t = localCommand("running");
  t.StartTime = now - 1500ms;
  t.Output = "not shown while running";
  EXPECT_EQ(FormatToolLine(&t, 80, kPlain, now),
            "⚙  local  kubectl  List pods (1.5s)\n"
            "  $ kubectl get pods -A\n");
  std::string badge =
      render::Style().Foreground("#0a0a0a").Background("#5FFFD2").Bold().Padding(0, 1).Render(
          "local", kColor);
  EXPECT_EQ(
      FormatToolLine(&t, 80, kColor, now),
      fg(render::primaryColor, "⚙") + " " + badge + " " + fg("#5FFFD2", "kubectl") +
          "  List pods " + fg(render::mutedColor, "(1.5s)") + "\n  " +
          render::Style().Foreground("#5FFFD2").Italic().Render("$ kubectl get pods -A", kColor) +
          "\n");
}

TEST(FormatToolLineTest, IconFollowsStatusAndUnknownStatusIsNeutral) {
  struct Case {
    std::string status;
    std::string icon;
    std::string_view color;
  };
  const Case cases[] = {{"done", "✓", render::successColor},
                        {"error", "✗", render::errorColor},
                        {"running", "⚙", render::primaryColor},
                        {"queued", "•", render::mutedColor}};
  for (const auto& c : cases) {
    ToolStatus t;
    t.Tool = "search_logs";
    t.SetStatus(c.status);
    EXPECT_EQ(FormatToolLine(&t, 80, kColor), fg(c.color, c.icon) + " search_logs\n") << c.status;
  }
}

TEST(FormatToolLineTest, FinishedLocalOutputPreviewKeepsSixLinesIndented) {
  ToolStatus t = localCommand("done");
  t.Duration = 300ms;
  t.Output = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\n\n";
  EXPECT_EQ(FormatToolLine(&t, 80, kPlain),
            "✓  local  kubectl  List pods (300ms)\n"
            "  $ kubectl get pods -A\n"
            "  l1\n  l2\n  l3\n  l4\n  l5\n  l6\n  …\n");
}

TEST(FormatToolLineTest, CommandAndQueryLimitsHaveAFloorOfForty) {
  ToolStatus t = localCommand("running");
  t.Command = std::string(50, 'c');
  auto commandLine = [&](int64_t width) {
    std::string out = FormatToolLine(&t, width, kPlain);
    return out.substr(out.find("  $ ") + 4, out.find('\n', out.find("$ ")) - out.find("$ ") - 2);
  };
  EXPECT_EQ(commandLine(60), std::string(50, 'c'));
  EXPECT_EQ(commandLine(44), std::string(37, 'c') + "...");
  EXPECT_EQ(commandLine(20), std::string(37, 'c') + "...");

  ToolStatus q;
  q.Tool = "query_metrics";
  q.Status = ToolState::kDone;
  q.Query = std::string(45, 'q');
  EXPECT_EQ(FormatToolLine(&q, 20, kPlain),
            "✓ query_metrics\n  {" + std::string(37, 'q') + "...}\n");
  q.Query = "error rate";
  EXPECT_EQ(FormatToolLine(&q, 80, kPlain), "✓ query_metrics\n  {error rate}\n");
  q.Status = ToolState::kRunning;
  EXPECT_EQ(FormatToolLine(&q, 80, kPlain), "⚙ query_metrics\n");
  q.Status = ToolState::kDone;
  q.Query.clear();  // no query: no query line
  EXPECT_EQ(FormatToolLine(&q, 80, kPlain), "✓ query_metrics\n");
}

TEST(FormatToolLineTest, ServiceTextCannotDriveTheTerminalOrBreakUTF8) {
  ToolStatus t = localCommand("done");
  t.Description = "x\x1b[2J\ry";
  t.Command = std::string(38, 'c') + "é€";  // the cut falls inside "é"
  t.Output = "out\x1b]52;c;AAAA\a";
  std::string out = FormatToolLine(&t, 20, kPlain);
  EXPECT_EQ(out.find_first_of("\x1b\r\a"), std::string::npos) << out;
  EXPECT_NE(out.find("  $ " + std::string(37, 'c') + "...\n"), std::string::npos) << out;
}

TEST(OutputPreviewTest, LongLinesAreCutWithAMinimumOfTwentyBytes) {
  std::string line(30, 'x');
  EXPECT_EQ(localOutputPreview(line, 16, 6), std::string(19, 'x') + "…");
  EXPECT_EQ(localOutputPreview(line, 40, 6), line);
  EXPECT_EQ(localOutputPreview("a\nb\nc", 40, 2), "a\n  b\n  …");
}

TEST(OutputPreviewTest, AFailedCommandsPreviewStartsWithWhatItSaid) {
  // stdout empty, so the combined output starts with the line end before stderr.
  EXPECT_EQ(localOutputPreview("\nerror: not found\n", 40, 6), "error: not found");
  EXPECT_EQ(localOutputPreview("\n\n", 40, 6), "");
}

TEST(ElapsedTest, FormatsMillisecondsSecondsAndMinutes) {
  struct Case {
    Clock::duration d;
    std::string text;
  };
  const Case cases[] = {{0ms, "0ms"},       {300ms, "300ms"},   {999ms, "999ms"}, {1s, "1.0s"},
                        {59900ms, "59.9s"}, {59960ms, "60.0s"}, {60s, "1.0m"},    {150s, "2.5m"}};
  for (const auto& c : cases) EXPECT_EQ(formatElapsed(c.d), c.text);

  ToolStatus t;
  t.Status = ToolState::kDone;
  EXPECT_EQ(formatDuration(t), "");  // no duration, no start: no parentheses
  t.Status = ToolState::kRunning;
  EXPECT_EQ(formatDuration(t), "");
}

TEST(KubeContextTest, TheTwoShorteningsDiffer) {
  const std::string arn = "arn:aws:eks:eu-west-1:000:cluster/prod";
  EXPECT_EQ(truncateContext(arn), "…/prod");
  EXPECT_EQ(getKubeContext(fakeProbe({}, "  " + arn + "\n")), "arn:aws:eks:...prod");
  const std::string forty(40, 'n');
  EXPECT_EQ(truncateContext(forty), std::string(32, 'n') + "…");
  EXPECT_EQ(getKubeContext(fakeProbe({}, forty)), std::string(32, 'n') + "...");
  EXPECT_EQ(truncateContext(std::string(35, 'n')), std::string(35, 'n'));
  EXPECT_EQ(getKubeContext(fakeProbe({}, std::string(35, 'n'))), std::string(35, 'n'));
  const std::string no_slash = "arn:aws:eks:eu-west-1:000:cluster-prod-x";
  EXPECT_EQ(getKubeContext(fakeProbe({}, no_slash)), no_slash);
  EXPECT_EQ(getKubeContext(fakeProbe({})), "");  // kubectl failed
}

TEST(ToolsLineTest, ContextEntriesInTheirOrder) {
  tool_context::LocalToolContext ctx;
  ctx.Kubectl =
      tool_context::KubectlContext{"v1.29", "arn:aws:eks:eu-west-1:000:cluster/prod", "default"};
  ctx.AWS = tool_context::AWSContext{"2.15", "", "eu-west-1"};
  ctx.GCloud = tool_context::GCloudContext{"460", "", "me@example.com"};  // no project: no entry
  ctx.Helm = tool_context::HelmContext{"v3.14"};
  ctx.Terraform = tool_context::TerraformContext{"Terraform v1.7.0"};
  ctx.Git = tool_context::GitContext{"2.43", "main"};
  ctx.OS.Shell = "zsh";
  EXPECT_EQ(formatToolsFromContext(ctx, kPlain),
            "K8s: …/prod  •  AWS: eu-west-1  •  helm: v3.14  •  terraform: v1.7.0  •  "
            "git: main  •  shell: zsh");

  tool_context::LocalToolContext other;
  other.Kubectl = tool_context::KubectlContext{"v1.29", "", ""};
  other.AWS = tool_context::AWSContext{"2.15", "dev", "us-east-1"};
  EXPECT_EQ(formatToolsFromContext(other, kPlain), "kubectl: available  •  AWS: dev (us-east-1)");
  other.Kubectl = tool_context::KubectlContext{"v1.29", "minikube", "apps"};
  other.AWS = tool_context::AWSContext{"2.15", "", ""};
  EXPECT_EQ(formatToolsFromContext(other, kPlain), "K8s: minikube (apps)  •  AWS: available");
}

TEST(ToolsLineTest, FallsBackFromContextToEnabledListToInstalledPrograms) {
  tool_context::LocalToolContext empty;
  auto probe = fakeProbe({"kubectl", "git", "bash"}, "minikube");
  EXPECT_EQ(formatCLIToolLine({"K8s", "Terraform", "AWS"}, &empty, probe, kPlain),
            "Tools: K8s(minikube) • Terraform (not installed) • AWS (not installed)");
  EXPECT_EQ(formatCLIToolLine({}, &empty, probe, kPlain), "Tools: kubectl(minikube) • git • bash");
  EXPECT_EQ(formatCLIToolLine({}, nullptr, fakeProbe({}), kPlain), "");

  tool_context::LocalToolContext with_shell;
  with_shell.OS.Shell = "bash";
  EXPECT_EQ(formatCLIToolLine({"git"}, &with_shell, probe, kPlain), "shell: bash");
  EXPECT_EQ(formatCLIToolLine({"git"}, &with_shell, probe, kColor),
            fg(render::mutedColor, "shell: ") + fg(render::successColor, "bash"));
}

TEST(ToolsLineTest, ToolToBinaryMapsKnownNamesOnly) {
  EXPECT_EQ(toolToBinary("Kubernetes"), "kubectl");
  EXPECT_EQ(toolToBinary("k8s"), "kubectl");
  EXPECT_EQ(toolToBinary("AWS"), "aws");
  EXPECT_EQ(toolToBinary("Terraform"), "Terraform");
  EXPECT_EQ(toolToBinary("gcloud"), "gcloud");
}

}  // namespace
}  // namespace dozurazi::chat
