#include "chat/screen/view/tool_lines.h"

#include <fmt/format.h>

#include <algorithm>

#include "chat/screen/view/screen_text.h"
#include "core/context.h"
#include "core/process/process.h"
#include "core/unicode_text.h"
#include "core/utf8.h"
#include "render/theme.h"

namespace dozurazi::chat {
namespace {

using render::ColorProfile;
using render::Style;

constexpr std::string_view kLocalBadgeText = "#0a0a0a";
constexpr std::string_view kLocalAccent = "#5FFFD2";
constexpr std::string_view kPreviewColor = "#9CA3AF";
constexpr std::string_view kEKSPrefix = "arn:aws:eks:";
// The kubectl probe runs on the update thread when the header is rebuilt; a
// hung kubectl must not freeze the chat.
constexpr auto kKubeContextLimit = std::chrono::seconds(5);

// Cut at a byte count, but never inside a character: the cut text stays
// valid UTF-8 and is at most `max_bytes` long.
std::string CutBytes(std::string_view s, size_t max_bytes) {
  return std::string(core::TruncateUTF8(s, max_bytes));
}

std::string Shorten(std::string_view s, int64_t limit, std::string_view ellipsis) {
  auto lim = static_cast<size_t>(limit);
  if (s.size() <= lim) return std::string(s);
  return CutBytes(s, lim - 3) + std::string(ellipsis);
}

std::vector<std::string_view> SplitOn(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string Fg(std::string_view color, std::string_view text, ColorProfile profile) {
  return Style().Foreground(color).Render(text, profile);
}

std::string firstLine(const ToolStatus& tool, const std::string& text, bool local,
                      ColorProfile profile, Clock::time_point now) {
  // A cancelled or unknown status gets the neutral bullet.
  std::string_view icon = "\u2022";
  std::string_view color = render::mutedColor;
  switch (tool.Status) {
    case ToolState::kDone:
      icon = "\u2713";
      color = render::successColor;
      break;
    case ToolState::kError:
      icon = "\u2717";
      color = render::errorColor;
      break;
    case ToolState::kRunning:
      icon = "\u2699";
      color = render::primaryColor;
      break;
    case ToolState::kCancelled:
    case ToolState::kUnknown:
      break;
  }
  std::string line = Fg(color, icon, profile) + " ";
  if (local && !tool.Tool.empty()) {
    line += Style()
                .Foreground(kLocalBadgeText)
                .Background(kLocalAccent)
                .Bold()
                .Padding(0, 1)
                .Render("local", profile);
    line += " " + Fg(kLocalAccent, ScreenText(tool.Tool), profile) + "  " + text;
  } else {
    line += text;
  }
  std::string elapsed = formatDuration(tool, now);
  if (!elapsed.empty()) line += " " + Fg(render::mutedColor, "(" + elapsed + ")", profile);
  return line + "\n";
}

// A result line is shown only for a finished activity.
bool Finished(const ToolStatus& tool) {
  return tool.Status == ToolState::kDone || tool.Status == ToolState::kError;
}

}  // namespace

std::string FormatToolLine(const ToolStatus* tool, int64_t width, ColorProfile profile,
                           Clock::time_point now) {
  if (tool == nullptr) return "";
  const bool local = tool->Location == "cli";
  std::string text = ScreenText(tool->Description.empty() ? tool->Tool : tool->Description);
  std::string out = firstLine(*tool, text, local, profile, now);
  if (local && !tool->Command.empty()) {
    std::string command =
        Shorten(ScreenText(tool->Command), std::max<int64_t>(width - 4, 40), "...");
    out += "  " + Style().Foreground(kLocalAccent).Italic().Render("$ " + command, profile) + "\n";
  }
  if (local && Finished(*tool) && !tool->Output.empty()) {
    // Styled line by line: as one block the styling layer would pad the
    // unindented first line to the width of the indented others.
    std::string preview = localOutputPreview(ScreenText(tool->Output), width - 4, 6);
    std::vector<std::string> styled;
    for (std::string_view line : SplitOn(preview, '\n'))
      styled.push_back(Fg(kPreviewColor, line, profile));
    out += "  " + Join(styled, "\n") + "\n";
  }
  if (!local && Finished(*tool)) {
    std::string query = tool->Query;
    if (!query.empty()) {
      query = Shorten(ScreenText(query), std::max<int64_t>(width - 6, 40), "...");
      out += "  " + Fg(kLocalAccent, "{" + query + "}", profile) + "\n";
    }
  }
  return out;
}

std::string formatDuration(const ToolStatus& tool, Clock::time_point now) {
  if (tool.Status == ToolState::kRunning && tool.StartTime != Clock::time_point{}) {
    return formatElapsed(now - tool.StartTime);
  }
  if (tool.Duration > Clock::duration::zero()) return formatElapsed(tool.Duration);
  return "";
}

std::string formatElapsed(Clock::duration d) {
  using std::chrono::duration;
  if (d < std::chrono::seconds(1)) {
    return fmt::format("{}ms", std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  }
  if (d >= std::chrono::minutes(1)) {
    return fmt::format("{:.1f}m", duration<double, std::ratio<60>>(d).count());
  }
  return fmt::format("{:.1f}s", duration<double>(d).count());
}

std::string localOutputPreview(std::string_view output, int64_t width, int64_t max_lines) {
  // A failed command with nothing on stdout comes as "\n" and its stderr;
  // the preview starts at the first line that says something.
  while (!output.empty() && output.front() == '\n') output.remove_prefix(1);
  while (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  const auto limit = static_cast<size_t>(std::max<int64_t>(width, 20));
  std::vector<std::string> lines;
  int64_t index = 0;
  for (std::string_view line : SplitOn(output, '\n')) {
    if (index++ == max_lines) {
      lines.emplace_back("\u2026");
      break;
    }
    lines.push_back(line.size() > limit ? CutBytes(line, limit - 1) + "\u2026" : std::string(line));
  }
  return Join(lines, "\n  ");
}

const ToolProbe& SystemToolProbe() {
  static const ToolProbe probe{
      [](std::string_view program) { return core::LookPath(program).has_value(); },
      []() -> std::optional<std::string> {
        auto path = core::LookPath("kubectl");
        if (!path) return std::nullopt;
        auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kKubeContextLimit);
        core::ProcessOptions options;
        options.argv = {*path, "config", "current-context"};
        options.keep_bytes = 4096;
        auto run = core::RunProcess(ctx, options);
        if (!run || run->end != core::ProcessEnd::kExited || run->exit_code != 0) {
          return std::nullopt;
        }
        return run->out.data;
      }};
  return probe;
}

std::string toolToBinary(std::string_view name) {
  std::string lower = core::ToLower(name);
  if (lower == "aws" || lower == "git" || lower == "bash" || lower == "helm") return lower;
  if (lower == "k8s" || lower == "kubectl" || lower == "kubernetes") return "kubectl";
  return std::string(name);
}

std::string getKubeContext(const ToolProbe& probe) {
  auto raw = probe.kubeCurrentContext ? probe.kubeCurrentContext() : std::nullopt;
  if (!raw) return "";
  std::string name = ScreenText(core::TrimSpace(*raw));
  if (name.size() <= 35) return name;
  if (name.find(kEKSPrefix) != std::string::npos) {
    auto pieces = SplitOn(name, '/');
    if (pieces.size() > 1) return "arn:aws:eks:..." + std::string(pieces.back());
    return name;
  }
  return CutBytes(name, 32) + "...";
}

std::string truncateContext(std::string_view name) {
  if (name.size() < 36) return std::string(name);
  if (name.find(kEKSPrefix) != std::string_view::npos) {
    auto pieces = SplitOn(name, '/');
    if (pieces.size() > 1) return "\u2026/" + std::string(pieces.back());
  }
  return CutBytes(name, 32) + "\u2026";
}

std::string formatToolsFromContext(const tool_context::LocalToolContext& context,
                                   ColorProfile profile) {
  std::vector<std::string> entries;
  auto add = [&](std::string_view label, std::string_view value, std::string_view extra = {}) {
    std::string entry = Fg(render::mutedColor, std::string(label) + ": ", profile) +
                        render::toolAvailableStyle.Render(ScreenText(value), profile);
    if (!extra.empty()) entry += " " + render::toolContextStyle.Render(ScreenText(extra), profile);
    entries.push_back(std::move(entry));
  };
  if (const auto& k = context.Kubectl) {
    if (!k->CurrentContext.empty()) {
      bool show_ns = !k->Namespace.empty() && k->Namespace != "default";
      add("K8s", truncateContext(k->CurrentContext), show_ns ? "(" + k->Namespace + ")" : "");
    } else if (!k->Version.empty()) {
      add("kubectl", "available");
    }
  }
  if (const auto& a = context.AWS) {
    if (!a->Profile.empty()) {
      add("AWS", a->Profile, a->Region.empty() ? "" : "(" + a->Region + ")");
    } else if (!a->Region.empty()) {
      add("AWS", a->Region);
    } else if (!a->Version.empty()) {
      add("AWS", "available");
    }
  }
  if (context.GCloud && !context.GCloud->Project.empty()) add("gcloud", context.GCloud->Project);
  if (context.Helm && !context.Helm->Version.empty()) add("helm", context.Helm->Version);
  if (context.Terraform && !context.Terraform->Version.empty()) {
    std::string_view version = context.Terraform->Version;
    if (version.starts_with("Terraform ")) version.remove_prefix(10);
    add("terraform", version);
  }
  if (context.Git && !context.Git->Branch.empty()) add("git", context.Git->Branch);
  if (!context.OS.Shell.empty()) add("shell", context.OS.Shell);
  return Join(entries, "  \u2022  ");
}

namespace {

std::string WithKubeContext(std::string entry, std::string_view program, const ToolProbe& probe,
                            ColorProfile profile) {
  if (program != "kubectl") return entry;
  std::string kube = getKubeContext(probe);
  if (!kube.empty()) entry += render::toolContextStyle.Render("(" + kube + ")", profile);
  return entry;
}

std::string ToolsLabel(ColorProfile profile) {
  return Fg(render::mutedColor, "Tools: ", profile);
}

}  // namespace

std::string formatToolsFromList(const std::vector<std::string>& enabled_tools,
                                const ToolProbe& probe, ColorProfile profile) {
  std::vector<std::string> entries;
  for (const auto& name : enabled_tools) {
    std::string program = toolToBinary(name);
    std::string shown = ScreenText(name);
    if (!probe.installed || !probe.installed(program)) {
      entries.push_back(render::toolMissingStyle.Render(shown + " (not installed)", profile));
      continue;
    }
    entries.push_back(WithKubeContext(render::toolAvailableStyle.Render(shown, profile), program,
                                      probe, profile));
  }
  return ToolsLabel(profile) + Join(entries, " \u2022 ");
}

std::string formatCLIToolLine(const std::vector<std::string>& enabled_tools,
                              const tool_context::LocalToolContext* context, const ToolProbe& probe,
                              ColorProfile profile) {
  if (context != nullptr) {
    std::string line = formatToolsFromContext(*context, profile);
    if (!line.empty()) return line;
  }
  if (!enabled_tools.empty()) return formatToolsFromList(enabled_tools, probe, profile);
  std::vector<std::string> entries;
  for (std::string_view program : {"kubectl", "aws", "git", "helm", "bash"}) {
    if (!probe.installed || !probe.installed(program)) continue;
    entries.push_back(WithKubeContext(render::toolAvailableStyle.Render(program, profile), program,
                                      probe, profile));
  }
  if (entries.empty()) return "";
  return ToolsLabel(profile) + Join(entries, " \u2022 ");
}

}  // namespace dozurazi::chat
