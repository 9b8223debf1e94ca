#include "chat/screen/layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "chat/screen/screen_text.h"
#include "chat/screen/scrollbar.h"
#include "render/error_box.h"
#include "render/logo.h"
#include "render/style.h"
#include "render/text_width.h"
#include "render/theme.h"
#include "render/wrap.h"
#include "tui/runtime/text_width.h"

namespace dozurazi::chat {
namespace {

using render::ColorProfile;
using render::Style;

std::string TimeOfDay(Clock::time_point t) {
  std::time_t seconds = Clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

std::string VersionText(const VersionInfo& info) {
  std::string_view commit = info.commit;
  return fmt::format("(v{}-{})", info.version, commit.substr(0, 7));
}

std::string KeyHint(std::string_view key, std::string_view words, ColorProfile profile) {
  return Style().Foreground(render::accentColor).Render(key, profile) + std::string(words);
}

// The visible rows of the transcript with the scrollbar beside them. Every
// row is cut and padded to the same width, so the bar stays in the last
// column whatever the widest row is.
std::string TranscriptArea(const Model& m, ColorProfile profile) {
  std::string visible = m.viewport.View();
  std::string bar = RenderScrollbar(m.viewport.height(), m.viewport.TotalLineCount(),
                                    m.viewport.YOffset(), profile);
  if (bar.empty()) return visible + "\n";
  const int text_width = std::max(m.viewport.width() - 2, 1);
  std::vector<std::string_view> bars = render::SplitLines(bar);
  std::vector<std::string_view> rows = render::SplitLines(visible);
  std::string out;
  out.reserve(visible.size() + bar.size() + rows.size() * 4);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string row = tui::CutToWidth(rows[i], text_width);
    out += row;
    out.append(static_cast<size_t>(std::max(text_width - render::DisplayWidth(row), 0)), ' ');
    out += ' ';
    if (i < bars.size()) out += bars[i];
    out += '\n';
  }
  return out;
}

// Text broken into lines of at most `width` columns: at spaces where it can,
// inside a word that is longer than a line.
std::string WrapToWidth(std::string_view text, int64_t width) {
  const int w = static_cast<int>(std::max<int64_t>(width, 1));
  return render::HardWrap(render::WordWrap(text, w), w);
}

// The user's margin and padding take four columns beside the text.
constexpr int64_t kUserMessageFrame = 4;

// The line under a reply that did not finish.
std::string EndingLine(std::string_view ending, ColorProfile profile) {
  const std::string text = ending == kReplyCancelled ? "⊘ Reply cancelled" : "⊘ Reply failed";
  return Style().Foreground(render::mutedColor).Italic().Render(text, profile) + "\n";
}

// The transcript as it is built: the messages' cached renderings are held as
// they are (the view then shares them instead of keeping a copy), while what
// is drawn anew collects in owned text between them.
class TranscriptText {
 public:
  TranscriptText& operator+=(std::string_view text) {
    pending_ += text;
    return *this;
  }
  void Share(const tui::SharedText& text) {
    if (text.empty()) return;
    Flush();
    blocks_.push_back(text.block());
  }
  std::vector<std::shared_ptr<const std::string>> TakeBlocks() {
    Flush();
    return std::move(blocks_);
  }
  std::string TakeString() {
    Flush();
    size_t size = 0;
    for (const auto& block : blocks_) size += block->size();
    std::string out;
    out.reserve(size);
    for (const auto& block : blocks_) out += *block;
    return out;
  }

 private:
  void Flush() {
    if (pending_.empty()) return;
    blocks_.push_back(std::make_shared<const std::string>(std::move(pending_)));
    pending_.clear();
  }
  std::vector<std::shared_ptr<const std::string>> blocks_;
  std::string pending_;
};

void AppendOneMessage(TranscriptText& out, Message& message, int64_t width, ColorProfile profile) {
  if (message.Role == MessageRole::kUser) {
    out += FormatUserLabel(message.Timestamp, profile);
    out += "\n";
    out += render::userMessageStyle.Render(
        WrapToWidth(ScreenText(message.Content), width - kUserMessageFrame), profile);
    out += "\n\n";
    return;
  }
  if (message.rendered.empty() || message.renderedWidth != width) {
    std::string r;
    for (const auto& tool : message.Tools) r += FormatToolLine(tool.get(), width, profile);
    if (!message.Tools.empty()) r += "\n";
    r += FormatAssistantLabel(message.Timestamp, profile) + "\n";
    if (message.drawNotice != nullptr) {
      r += WrapToWidth(message.drawNotice(profile), width);
      if (r.back() != '\n') r += '\n';
    } else {
      r += render::RenderMarkdown(message.Content, width, profile);
    }
    if (!message.Ending.empty()) r += EndingLine(message.Ending, profile);
    message.rendered = std::move(r);
    message.renderedWidth = width;
  }
  out.Share(message.rendered);
}

}  // namespace

int64_t ContentWidth(int64_t terminal_width) {
  return std::max<int64_t>(terminal_width - 4, 40);
}

std::string RenderScreen(Model& m) {
  return RenderScreen(m, m.profile);
}

namespace {

// The last `rows` lines of a block that ends in a line feed.
std::string LastLines(const std::string& block, int64_t rows) {
  size_t start = block.size();
  if (start > 0 && block.back() == '\n') --start;
  for (int64_t seen = 0; start > 0; --start) {
    if (block[start - 1] == '\n' && ++seen == rows) break;
  }
  return block.substr(start);
}

int64_t LineCount(const std::string& text) {
  return static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

namespace {

// The rows above the transcript: the header and, during a turn, the spinner.
std::string ScreenTop(const Model& m) {
  std::string top = m.cachedHeader + "\n";
  if (m.streaming) top += m.spinner.View() + " Processing...\n";
  return top;
}

// The rows below the transcript: divider, link, status bar, prompt and input.
std::string ScreenBottom(const Model& m, ColorProfile profile) {
  std::string bottom = FormatDivider(m.width, profile) + "\n";
  if (!m.threadURL.empty()) {
    bottom += render::threadLinkStyle.Render(
                  fmt::format("View in browser: {}", ScreenText(m.threadURL)), profile) +
              "\n";
  }
  bottom += renderStatusBar(m, profile) + "\n";
  const Style prompt = m.focusViewport ? Style().Foreground(render::mutedColor)
                                       : Style().Foreground(render::primaryColor).Bold();
  bottom += prompt.Render("> ", profile);
  const Style& box =
      (m.streaming || m.focusViewport) ? render::inputBoxIdleStyle : render::inputBoxActiveStyle;
  bottom += box.Render(m.textarea.View(), profile);
  return bottom;
}

}  // namespace

int64_t TranscriptRows(const Model& m, int64_t allowance) {
  const int64_t others =
      (LineCount(ScreenTop(m)) - 1) + LineCount(ScreenBottom(m, render::ColorProfile::kNone));
  return std::max(std::min(allowance, m.height - others), kMinTranscriptRows);
}

void FitTranscript(Model& m, int64_t allowance) {
  if (!m.ready) return;
  const int rows = static_cast<int>(TranscriptRows(m, allowance));
  if (rows == m.viewport.height()) return;
  // A view that showed its last line keeps showing it.
  const bool at_bottom = m.viewport.AtBottom();
  m.viewport.SetHeight(rows);
  if (at_bottom) m.viewport.GotoBottom();
}

std::string RenderScreen(Model& m, ColorProfile profile) {
  if (m.quitting) return "";
  if (!m.ready) return "Initializing...";
  std::string top = ScreenTop(m);
  std::string bottom = ScreenBottom(m, profile);
  // The update loop sizes the transcript to what the other rows leave
  // (FitTranscript). Only a screen too small for the least transcript
  // still overflows; the transcript then gives up its oldest visible rows
  // so that the header stays.
  std::string transcript = TranscriptArea(m, profile);
  const int64_t room = m.height - (LineCount(top) - 1) - LineCount(bottom);
  if (room >= 1 && LineCount(transcript) - 1 > room) transcript = LastLines(transcript, room);
  return top + transcript + bottom;
}

namespace {

void BuildTranscript(Model& m, ColorProfile profile, Clock::time_point now, TranscriptText& out) {
  const int64_t width = ContentWidth(m.width);
  for (size_t i = 0; i < m.messages.size(); ++i) {
    if (i > 0) out += "\n";
    AppendOneMessage(out, m.messages[i], width, profile);
  }
  if (m.streaming) {
    std::string tools;
    for (const auto& tool : m.currentTurnTools)
      tools += FormatToolLine(tool.get(), width, profile, now);
    tools += FormatToolLine(m.currentTool.get(), width, profile, now);
    if (!tools.empty()) out += tools + "\n";
    out += FormatAssistantLabel(now, profile) + " " + m.typingIndicator.View(profile) + "\n";
    if (!m.streamState.GetContent().empty()) {
      out += m.streamState.RenderStreamingContent(width, profile) + "\n";
    }
  }
  if (m.err) {
    out += render::FormatError(ScreenText(m.err->message()), profile, static_cast<int>(width));
    out += "\n";
  }
}

}  // namespace

std::string renderMessages(Model& m, ColorProfile profile, Clock::time_point now) {
  TranscriptText out;
  BuildTranscript(m, profile, now, out);
  return out.TakeString();
}

std::vector<std::shared_ptr<const std::string>> TranscriptBlocks(Model& m, ColorProfile profile,
                                                                 Clock::time_point now) {
  TranscriptText out;
  BuildTranscript(m, profile, now, out);
  return out.TakeBlocks();
}

std::string renderOneMessage(Message& message, int64_t width, ColorProfile profile) {
  TranscriptText out;
  AppendOneMessage(out, message, width, profile);
  return out.TakeString();
}

void invalidateMessageCache(Model& m) {
  for (auto& message : m.messages) {
    message.rendered.clear();
    message.renderedWidth = 0;
  }
}

std::string FormatFullHeader(std::string_view account_name, int64_t width,
                             const std::vector<std::string>& enabled_tools,
                             const tool_context::LocalToolContext* context, ColorProfile profile,
                             const ToolProbe& probe, const VersionInfo& version) {
  std::string logo = render::FormatLogoTUI(profile);
  std::string info =
      Style().Foreground(render::primaryColor).Bold().Render("VEXlar AI CLI", profile) + " " +
      Style().Foreground(render::textColor).Render(VersionText(version), profile);
  info += "\n";
  if (!account_name.empty()) {
    info += "\n" + Style().Foreground(render::mutedColor).Render("Account: ", profile) +
            Style().Foreground(render::textColor).Bold().Render(ScreenText(account_name), profile);
    info += "\n";
  }
  std::string tools = formatCLIToolLine(enabled_tools, context, probe, profile);
  if (!tools.empty()) info += "\n" + tools;
  std::string block = Style().Padding(0, 0, 0, 4).Render(info, profile);
  std::string top = render::JoinHorizontal(render::Position::kCenter, {logo, block});
  return top + "\n" + FormatDivider(width, profile);
}

std::string FormatUserLabel(Clock::time_point t, ColorProfile profile) {
  return render::userLabelStyle.Render(fmt::format("You [{}]", TimeOfDay(t)), profile);
}

std::string FormatAssistantLabel(Clock::time_point t, ColorProfile profile) {
  return render::assistantLabelStyle.Render(fmt::format("VEXlar AI [{}]", TimeOfDay(t)), profile);
}

std::string FormatDivider(int64_t width, ColorProfile profile) {
  if (width <= 0) return render::dividerStyle.Render("", profile);
  std::string line;
  line.reserve(static_cast<size_t>(width) * 3);
  for (int64_t i = 0; i < width; ++i) line += "\u2500";
  return render::dividerStyle.Render(line, profile);
}

std::string renderStatusBar(const Model& m, ColorProfile profile) {
  std::vector<std::string> parts;
  if (m.streaming) {
    parts.push_back(KeyHint("Esc", " cancel", profile));
  } else if (m.focusViewport) {
    parts.push_back(Style().Foreground(render::primaryColor).Bold().Render("SCROLL", profile));
    parts.push_back(KeyHint("j/k", " line", profile));
    parts.push_back(KeyHint("u/d", " page", profile));
    parts.push_back(KeyHint("g/G", " top/bottom", profile));
    parts.push_back(KeyHint("Tab/Esc", " back to input", profile));
  } else {
    parts.push_back(KeyHint("Tab", " scroll", profile));
    if (!m.cmdHistory.Entries().empty())
      parts.push_back(KeyHint("\u2191\u2193", " history", profile));
  }
  // A confirmation stands in for the hints until the next key, so it is
  // never cut at the right edge.
  if (!m.statusNotice.empty()) parts = {m.statusNotice};
  std::string line;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += "  \u2022  ";
    line += parts[i];
  }
  return Style().Foreground(render::mutedColor).Render(line, profile);
}

}  // namespace dozurazi::chat
