#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/model/model.h"
#include "chat/screen/view/tool_lines.h"
#include "render/color_profile.h"
#include "render/markdown.h"
#include "tool_context/tool_context.h"

namespace dozurazi::chat {

// The transcript is laid out 4 columns narrower than the terminal (its
// margin and the scrollbar), so narrow terminals wrap it; only below 14
// columns is it cut.
int64_t ContentWidth(int64_t terminal_width);

// The prompt "> ", the input box's border and its padding.
inline constexpr int kInputFrameColumns = 6;

// The transcript is never shorter than this many rows.
inline constexpr int64_t kMinTranscriptRows = 5;

// Rows for the transcript view: every row of the terminal that the header,
// the divider, the link line, the status bar and the input do not take now,
// and at least kMinTranscriptRows.
int64_t TranscriptRows(const Model& m);
// Sets the transcript view to TranscriptRows, keeping it at its bottom when
// it was there; for after every change of what the other rows show.
void FitTranscript(Model& m);

// The header for the window's size and the session's account and tools.
void RebuildHeader(Model& m);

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
// Nothing is cut: lines wider than the room beside the logo wrap, the logo
// goes when the title would not fit beside it, and below kRoomyHeight rows
// the block drops its blank lines, and then, to stay within a quarter of
// the height, the tools line and the account, so the transcript keeps its
// rows.
inline constexpr int64_t kRoomyHeight = 32;
std::string FormatFullHeader(std::string_view account_name, int64_t width,
                             const std::vector<std::string>& enabled_tools,
                             const tool_context::LocalToolContext* context,
                             render::ColorProfile profile,
                             const ToolProbe& probe = SystemToolProbe(),
                             const VersionInfo& version = {}, int64_t height = kRoomyHeight);

// "View in browser: URL" as one line of the width: the text is cut with an
// ellipsis when it must be, but the link it carries (an OSC 8 hyperlink)
// is always the whole address. Only an http or https address of printable
// characters becomes a link; any other is shown as text alone.
std::string FormatThreadLink(std::string_view url, int64_t width, render::ColorProfile profile);

std::string FormatUserLabel(Clock::time_point t, render::ColorProfile profile);
std::string FormatAssistantLabel(Clock::time_point t, render::ColorProfile profile);
std::string FormatDivider(int64_t width, render::ColorProfile profile);
std::string renderStatusBar(const Model& m, render::ColorProfile profile);

}  // namespace dozurazi::chat
