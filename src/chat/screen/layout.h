#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/model.h"
#include "chat/screen/tool_lines.h"
#include "render/color_profile.h"
#include "render/markdown.h"
#include "tool_context/tool_context.h"

namespace dozurazi::chat {

// The transcript is laid out 4 columns narrower than the terminal, but never
// for fewer than 40.
int64_t ContentWidth(int64_t terminal_width);

// The transcript is never shorter than this many rows.
inline constexpr int64_t kMinTranscriptRows = 5;

// Rows for the transcript view: the terminal height less what the header,
// the spinner, the divider, the link line, the status bar and the input
// take now, but no more than `allowance` and at least kMinTranscriptRows.
int64_t TranscriptRows(const Model& m, int64_t allowance);
// Sets the transcript view to TranscriptRows, keeping it at its bottom when
// it was there; for after every change of what the other rows show.
void FitTranscript(Model& m, int64_t allowance);

// The whole screen: the chat's View.
std::string RenderScreen(Model& m);
std::string RenderScreen(Model& m, render::ColorProfile profile);

// The transcript text for the scrollable view. Fills the assistant messages'
// render caches.
std::string renderMessages(Model& m, render::ColorProfile profile,
                           Clock::time_point now = Clock::now());
// The same transcript as the texts it is made of, for the view to hold: the
// messages' cached renderings are shared, not copied.
std::vector<std::shared_ptr<const std::string>> TranscriptBlocks(
    Model& m, render::ColorProfile profile, Clock::time_point now = Clock::now());
std::string renderOneMessage(Message& message, int64_t width, render::ColorProfile profile);
// Drops every message's rendering; for a change of terminal width.
void invalidateMessageCache(Model& m);

// Logo, title, account and tools line, then a divider; no trailing newline.
std::string FormatFullHeader(std::string_view account_name, int64_t width,
                             const std::vector<std::string>& enabled_tools,
                             const tool_context::LocalToolContext* context,
                             render::ColorProfile profile,
                             const ToolProbe& probe = SystemToolProbe(),
                             const VersionInfo& version = {});

std::string FormatUserLabel(Clock::time_point t, render::ColorProfile profile);
std::string FormatAssistantLabel(Clock::time_point t, render::ColorProfile profile);
std::string FormatDivider(int64_t width, render::ColorProfile profile);
std::string renderStatusBar(const Model& m, render::ColorProfile profile);

}  // namespace dozurazi::chat
