#include "chat/screen/view/layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "chat/screen/view/confirmation_row.h"
#include "chat/screen/view/output_view.h"
#include "chat/screen/view/screen_text.h"
#include "chat/screen/view/scrollbar.h"
#include "executor/secret_scrub.h"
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
  std::string visible = m.view.viewport.View();
  std::string bar = RenderScrollbar(m.view.viewport.height(), m.view.viewport.TotalLineCount(),
                                    m.view.viewport.YOffset(), profile);
  if (bar.empty()) return visible + "\n";
  const int text_width = std::max(m.view.viewport.width() - 2, 1);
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
    lines_ += std::count(text.begin(), text.end(), '\n');
    return *this;
  }
  void Share(const tui::SharedText& text, int64_t lines) {
    if (text.empty()) return;
    Flush();
    blocks_.push_back(text.block());
    lines_ += lines;
  }
  // Line feeds so far: the line the next text starts on.
  int64_t lines() const { return lines_; }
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
  int64_t lines_ = 0;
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
    message.toolOffsets.clear();
    for (const auto& tool : message.Tools) {
      message.toolOffsets.push_back(std::count(r.begin(), r.end(), '\n'));
      r += FormatToolLine(tool.get(), width, profile);
    }
    if (!message.Tools.empty()) r += "\n";
    r += FormatAssistantLabel(message.Timestamp, profile) + "\n";
    if (message.drawNotice != nullptr) {
      r += WrapToWidth(message.drawNotice(profile), width);
      if (r.back() != '\n') r += '\n';
    } else {
      r += render::RenderMarkdown(message.Content, width, profile);
    }
    if (!message.Ending.empty()) r += EndingLine(message.Ending, profile);
    message.renderedLines = std::count(r.begin(), r.end(), '\n');
    message.rendered = std::move(r);
    message.renderedWidth = width;
  }
  out.Share(message.rendered, message.renderedLines);
}

}  // namespace

int64_t ContentWidth(int64_t terminal_width) {
  return std::max<int64_t>(terminal_width - 4, 10);
}

std::string RenderScreen(Model& m) {
  return RenderScreen(m, m.view.profile);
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

// The rows above the transcript: the header. The spinner of a turn is in
// the status bar, which is there anyway.
std::string ScreenTop(const Model& m) {
  return m.view.cachedHeader + "\n";
}

// The rows below the transcript: divider, link, status bar, prompt and input.
std::string ScreenBottom(const Model& m, ColorProfile profile) {
  std::string bottom = FormatDivider(m.view.width, profile) + "\n";
  if (!m.thread.threadURL.empty()) {
    bottom += FormatThreadLink(m.thread.threadURL, m.view.width, profile) + "\n";
  }
  bottom += renderStatusBar(m, profile) + "\n";
  if (m.turn.pendingCommand) {
    bottom += FormatConfirmationRow(m.turn.pendingCommand->proposal,
                                    m.turn.pendingCommand->explained, m.view.width, profile) +
              "\n";
  }
  const Style prompt = m.view.focusViewport ? Style().Foreground(render::mutedColor)
                                            : Style().Foreground(render::primaryColor).Bold();
  bottom += prompt.Render("> ", profile);
  const Style& box = (m.turn.streaming || m.view.focusViewport) ? render::inputBoxIdleStyle
                                                                : render::inputBoxActiveStyle;
  bottom += box.Render(m.view.textarea.View(), profile);
  return bottom;
}

}  // namespace

int64_t TranscriptRows(const Model& m) {
  const int64_t others =
      (LineCount(ScreenTop(m)) - 1) + LineCount(ScreenBottom(m, render::ColorProfile::kNone));
  return std::max(m.view.height - others, kMinTranscriptRows);
}

void FitTranscript(Model& m) {
  if (!m.view.ready) return;
  const int rows = static_cast<int>(TranscriptRows(m));
  if (rows == m.view.viewport.height()) return;
  // A view that showed its last line keeps showing it.
  const bool at_bottom = m.view.viewport.AtBottom();
  m.view.viewport.SetHeight(rows);
  if (at_bottom) m.view.viewport.GotoBottom();
}

std::string RenderScreen(Model& m, ColorProfile profile) {
  if (m.view.quitting) return "";
  if (!m.view.ready) return "Initializing...";
  if (m.view.output.open) return RenderOutputScreen(m, profile);
  std::string top = ScreenTop(m);
  std::string bottom = ScreenBottom(m, profile);
  // The update loop sizes the transcript to what the other rows leave
  // (FitTranscript). Only a screen too small for the least transcript
  // still overflows; the transcript then gives up its oldest visible rows
  // so that the header stays.
  std::string transcript = TranscriptArea(m, profile);
  const int64_t room = m.view.height - (LineCount(top) - 1) - LineCount(bottom);
  if (room >= 1 && LineCount(transcript) - 1 > room) transcript = LastLines(transcript, room);
  return top + transcript + bottom;
}

namespace {

// What an empty chat shows where the transcript will be.
std::string FirstRunHint(int64_t width, ColorProfile profile) {
  return Style()
             .Foreground(render::mutedColor)
             .Italic()
             .Render(
                 WrapToWidth("Ask a question and press Enter. /help lists the commands and keys; "
                             "Esc twice leaves; Tab, then y, copies the last reply.",
                             width),
                 profile) +
         "\n";
}

void BuildTranscript(Model& m, ColorProfile profile, Clock::time_point now, TranscriptText& out) {
  const int64_t width = ContentWidth(m.view.width);
  m.view.messageLines.clear();
  m.view.toolLines.clear();
  if (m.thread.messages.empty() && !m.turn.streaming && !m.turn.err) {
    out += FirstRunHint(width, profile);
  }
  for (size_t i = 0; i < m.thread.messages.size(); ++i) {
    if (i > 0) out += "\n";
    Message& message = m.thread.messages[i];
    const int64_t start = out.lines();
    m.view.messageLines.push_back(start);
    AppendOneMessage(out, message, width, profile);
    for (size_t t = 0; t < message.Tools.size() && t < message.toolOffsets.size(); ++t) {
      m.view.toolLines.emplace_back(start + message.toolOffsets[t], message.Tools[t]);
    }
  }
  if (m.turn.streaming) {
    std::string tools;
    for (const auto& tool : m.turn.currentTurnTools) {
      m.view.toolLines.emplace_back(out.lines() + std::count(tools.begin(), tools.end(), '\n'),
                                    tool);
      tools += FormatToolLine(tool.get(), width, profile, now);
    }
    tools += FormatToolLine(m.turn.currentTool.get(), width, profile, now);
    if (!tools.empty()) out += tools + "\n";
    out += FormatAssistantLabel(now, profile) + " " + m.turn.typingIndicator.View(profile) + "\n";
    if (!m.turn.streamState.GetContent().empty()) {
      out += m.turn.streamState.RenderStreamingContent(width, profile) + "\n";
    }
  }
  if (m.turn.err) {
    // A service or gateway may echo the token in its error body.
    std::string message = m.turn.err->message();
    if (m.session.client)
      message = executor::ScrubOwnSecrets(message, {m.session.client->APIToken()});
    out += render::FormatError(ScreenText(message), profile, static_cast<int>(width));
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
  for (auto& message : m.thread.messages) {
    message.rendered.clear();
    message.renderedWidth = 0;
  }
}

namespace {

// The information lines of the header. Roomy: title, blank, account, blank,
// tools. Compact: the account beside the title, then the tools.
std::vector<std::string> HeaderInfo(std::string_view account_name, const std::string& tools,
                                    const VersionInfo& version, bool roomy, ColorProfile profile) {
  std::string title =
      Style().Foreground(render::primaryColor).Bold().Render("VEXlar AI CLI", profile) + " " +
      Style().Foreground(render::textColor).Render(VersionText(version), profile);
  std::string account;
  if (!account_name.empty()) {
    account =
        Style().Foreground(render::mutedColor).Render("Account: ", profile) +
        Style().Foreground(render::textColor).Bold().Render(ScreenText(account_name), profile);
  }
  std::vector<std::string> lines;
  if (roomy) {
    lines = {title, ""};
    if (!account.empty()) lines.insert(lines.end(), {account, ""});
  } else {
    lines = {account.empty() ? title : title + "   " + account};
  }
  if (!tools.empty()) lines.push_back(tools);
  return lines;
}

int WidestLine(const std::vector<std::string>& lines) {
  int widest = 0;
  for (const std::string& line : lines) {
    for (std::string_view row : render::SplitLines(line))
      widest = std::max(widest, render::DisplayWidth(row));
  }
  return widest;
}

}  // namespace

std::string FormatFullHeader(std::string_view account_name, int64_t width,
                             const std::vector<std::string>& enabled_tools,
                             const tool_context::LocalToolContext* context, ColorProfile profile,
                             const ToolProbe& probe, const VersionInfo& version, int64_t height) {
  constexpr int kPadding = 4;
  std::string tools = formatCLIToolLine(enabled_tools, context, probe, profile);
  std::vector<std::string> lines =
      HeaderInfo(account_name, tools, version, height >= kRoomyHeight, profile);
  std::string logo = render::FormatLogoTUI(profile);
  const int logo_width = WidestLine({logo});
  const int title = WidestLine({lines.front()});
  // The logo stays while the title fits beside it; the other lines wrap.
  const bool with_logo = logo_width + kPadding + title <= width;
  const int room =
      static_cast<int>(std::max<int64_t>(width - (with_logo ? logo_width + kPadding : 0), 1));
  std::vector<std::string> folded;
  folded.reserve(lines.size());
  for (const std::string& line : lines) {
    folded.push_back(render::DisplayWidth(line) > room
                         ? render::HardWrap(render::WordWrap(line, room), room)
                         : line);
  }
  // On a short screen the header gives way before the transcript does: the
  // tools line goes first, then the account, never the title.
  const int64_t most = std::max<int64_t>(height / 4, 2);
  auto rows = [&folded] {
    int64_t n = 0;
    for (const std::string& line : folded) n += std::count(line.begin(), line.end(), '\n') + 1;
    return n;
  };
  while (height < kRoomyHeight && folded.size() > 1 && rows() > most) folded.pop_back();
  std::string info;
  for (size_t i = 0; i < folded.size(); ++i) {
    if (i > 0) info += "\n";
    info += folded[i];
  }
  if (!with_logo) return info + "\n" + FormatDivider(width, profile);
  std::string block = Style().Padding(0, 0, 0, kPadding).Render(info, profile);
  std::string top = render::JoinHorizontal(render::Position::kCenter, {logo, block});
  return top + "\n" + FormatDivider(width, profile);
}

void RebuildHeader(Model& m) {
  if (m.view.width <= 0) return;
  m.view.cachedHeader = FormatFullHeader(
      m.session.accountName, m.view.width, m.session.enabledCLITools, LocalToolContextOf(m),
      m.view.profile, SystemToolProbe(), m.session.version, m.view.height);
  m.view.cachedHeaderWidth = m.view.width;
}

namespace {

// An address safe to hand the terminal as a link target.
bool LinkableURL(std::string_view url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
  return std::all_of(url.begin(), url.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7F;
  });
}

}  // namespace

std::string FormatThreadLink(std::string_view url, int64_t width, ColorProfile profile) {
  std::string text = fmt::format("View in browser: {}", ScreenText(url));
  const int room = static_cast<int>(std::max<int64_t>(width, 1));
  if (render::DisplayWidth(text) > room) {
    text = tui::CutToWidth(text, std::max(room - 1, 0)) + "\u2026";
  }
  std::string shown = Style().Foreground(render::mutedColor).Italic().Render(text, profile);
  if (!LinkableURL(url)) return shown;
  return "\x1b]8;;" + std::string(url) + "\x1b\\" + shown + "\x1b]8;;\x1b\\";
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
  if (m.session.checkingLogin) parts.emplace_back("Checking your login\u2026");
  if (m.turn.pendingCommand) {
    // Esc answers the row now; it does not cancel the turn.
    parts.emplace_back("Waiting for your answer");
  } else if (m.turn.streaming) {
    parts.push_back(m.view.spinner.View() + "Processing...");
    parts.push_back(KeyHint("Esc", " cancel", profile));
    if (m.turn.sendQueued)
      parts.push_back(KeyHint("\u21B5", " queued: sent when the reply ends", profile));
    if (m.view.userScrolledAway) parts.push_back(KeyHint("\u2193", " new text below", profile));
  } else if (m.view.focusViewport) {
    parts.push_back(Style().Foreground(render::primaryColor).Bold().Render("SCROLL", profile));
    parts.push_back(KeyHint("j/k", " line", profile));
    parts.push_back(KeyHint("u/d", " page", profile));
    parts.push_back(KeyHint("g/G", " top/bottom", profile));
    parts.push_back(KeyHint("y", " copy", profile));
    parts.push_back(KeyHint("o", " output", profile));
    parts.push_back(KeyHint("Esc", " back", profile));
  } else {
    parts.push_back(KeyHint("Tab", " scroll", profile));
    if (!m.view.cmdHistory.Entries().empty())
      parts.push_back(KeyHint("\u2191\u2193", " history", profile));
  }
  // A notice stands in for the hints until the next key, so it is never
  // cut at the right edge.
  if (!m.view.statusNotice.empty()) parts = {m.view.statusNotice};
  std::string line;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += "  \u2022  ";
    line += parts[i];
  }
  return Style().Foreground(render::mutedColor).Render(line, profile);
}

}  // namespace dozurazi::chat
