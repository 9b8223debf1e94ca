#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/model/model.h"
#include "render/color_profile.h"
#include "tool_context/tool_context.h"

namespace dozurazi::chat {

// One tool activity as one to three transcript lines, each ending in "\n";
// empty for null. `now` times a running tool.
std::string FormatToolLine(const ToolStatus* tool, int64_t width, render::ColorProfile profile,
                           Clock::time_point now = Clock::now());

// The elapsed time of a tool ("1.5s"), or "" when there is none to show.
std::string formatDuration(const ToolStatus& tool, Clock::time_point now = Clock::now());
std::string formatElapsed(Clock::duration d);
// At most `max_lines` lines of a command's output, each cut to the width,
// joined so that every line is indented by two spaces like the first.
std::string localOutputPreview(std::string_view output, int64_t width, int64_t max_lines);

// How the header's tools line looks at the machine: which programs are on
// the search path and what kubectl names as its current context. Tests put
// fakes in; the header uses SystemToolProbe.
struct ToolProbe {
  std::function<bool(std::string_view program)> installed;
  // The raw output of "kubectl config current-context", or nothing on failure.
  std::function<std::optional<std::string>()> kubeCurrentContext;
};
const ToolProbe& SystemToolProbe();

// The header's one-line summary of the local environment, or "" when there
// is nothing to show.
std::string formatCLIToolLine(const std::vector<std::string>& enabled_tools,
                              const tool_context::LocalToolContext* context, const ToolProbe& probe,
                              render::ColorProfile profile);
std::string formatToolsFromContext(const tool_context::LocalToolContext& context,
                                   render::ColorProfile profile);
std::string formatToolsFromList(const std::vector<std::string>& enabled_tools,
                                const ToolProbe& probe, render::ColorProfile profile);
std::string toolToBinary(std::string_view name);
std::string getKubeContext(const ToolProbe& probe = SystemToolProbe());
std::string truncateContext(std::string_view name);

}  // namespace dozurazi::chat
