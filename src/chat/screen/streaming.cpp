#include "chat/screen/streaming.h"

#include "chat/screen/screen_text.h"
#include "render/markdown.h"
#include "render/theme.h"

namespace dozurazi::chat {
namespace {

constexpr std::string_view kFence = "```";
constexpr std::string_view kCursorGlyph = "\u258B";
constexpr std::string_view kCodeForeground = "#5FFFD2";
constexpr std::string_view kCodeBackground = "#111214";
// Below this many bytes the reply is shown plain: too short to be Markdown
// worth rendering, and it keeps the first tokens cheap.
constexpr size_t kMarkdownMinBytes = 10;

size_t CountFences(std::string_view text) {
  size_t count = 0;
  for (size_t pos = text.find(kFence); pos != std::string_view::npos;
       pos = text.find(kFence, pos + kFence.size())) {
    ++count;
  }
  return count;
}

size_t LastFence(std::string_view text) {
  // The last non-overlapping fence of a left-to-right scan, which differs
  // from rfind on a run of four or more backticks.
  size_t last = std::string_view::npos;
  for (size_t pos = text.find(kFence); pos != std::string_view::npos;
       pos = text.find(kFence, pos + kFence.size())) {
    last = pos;
  }
  return last;
}

void TrimTrailingNewlines(std::string& s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
}

}  // namespace

StreamingState::StreamingState() : LastUpdate(Clock::now()) {}

void StreamingState::Reset() {
  // Released, not only emptied: a long reply's buffers would otherwise stay
  // at its size for the rest of the chat.
  std::string().swap(Content);
  LastUpdate = Clock::now();
  IsActive = false;
  CursorVisible = true;
  last_rendered_len_ = 0;
  std::string().swap(rendered_cache_);
}

void StreamingState::Start() {
  Reset();
  IsActive = true;
}

void StreamingState::Stop() {
  IsActive = false;
  CursorVisible = false;
}

void StreamingState::Append(std::string_view text) {
  Content.append(text);
  LastUpdate = Clock::now();
}

void StreamingState::ToggleCursor() {
  if (IsActive) CursorVisible = !CursorVisible;
}

Clock::duration StreamingState::TimeSinceLastUpdate() const {
  return Clock::now() - LastUpdate;
}

std::string StreamingState::RenderStreamingContent(int64_t width, render::ColorProfile profile) {
  if (Content.empty()) return renderCursor(profile);
  std::string r = renderPartialMarkdown(Content, width, profile);
  if (!IsActive) return r;
  TrimTrailingNewlines(r);
  return r + renderCursor(profile);
}

std::string StreamingState::renderPartialMarkdown(std::string_view text, int64_t width,
                                                  render::ColorProfile profile) {
  const auto n = static_cast<int64_t>(text.size());
  if (n == last_rendered_len_ && !rendered_cache_.empty()) return rendered_cache_;
  if (text.size() < kMarkdownMinBytes) {
    return render::Style().Foreground(render::textColor).Render(ScreenText(text), profile);
  }
  std::string r;
  if (CountFences(text) % 2 == 0) {
    r = render::RenderMarkdown(text, width, profile);
  } else {
    // A code block is still open: Markdown would take its body for
    // paragraphs, so everything from the open fence on is shown raw.
    size_t i = LastFence(text);
    if (i > 0) {
      r = render::RenderMarkdown(text.substr(0, i), width, profile);
      TrimTrailingNewlines(r);
      r += '\n';
    }
    r += render::Style()
             .Foreground(kCodeForeground)
             .Background(kCodeBackground)
             .Render(ScreenText(text.substr(i)), profile);
  }
  last_rendered_len_ = n;
  rendered_cache_ = r;
  return r;
}

std::string StreamingState::renderCursor(render::ColorProfile profile) const {
  if (!CursorVisible) return " ";
  return render::Style()
      .Foreground(render::accentColor)
      .Bold()
      .Blink()
      .Render(kCursorGlyph, profile);
}

TypingIndicator::TypingIndicator()
    : frames_{"\u25CF\u25CB\u25CB", "\u25CB\u25CF\u25CB", "\u25CB\u25CB\u25CF",
              "\u25CB\u25CF\u25CB"},
      last_tick_(Clock::now()),
      style_(render::Style().Foreground(render::accentColor)) {}

TypingIndicator NewTypingIndicator() {
  return TypingIndicator();
}

void TypingIndicator::Start() {
  is_active_ = true;
  last_tick_ = Clock::now();
  current_ = 0;
}

void TypingIndicator::Stop() {
  is_active_ = false;
}

void TypingIndicator::Tick() {
  if (!is_active_) return;
  auto now = Clock::now();
  if (now - last_tick_ < interval_) return;
  current_ = (current_ + 1) % static_cast<int64_t>(frames_.size());
  last_tick_ = now;
}

std::string TypingIndicator::View(render::ColorProfile profile) const {
  if (!is_active_) return "";
  return style_.Render(frames_[static_cast<size_t>(current_)], profile);
}

}  // namespace dozurazi::chat
