#include "chat/screen/stream/streaming.h"

#include "chat/screen/view/screen_text.h"
#include "render/markdown.h"
#include "render/theme.h"

namespace dozurazi::chat {
namespace {

constexpr std::string_view kCursorGlyph = "\u258B";
// Below this many bytes the reply is shown plain: too short to be Markdown
// worth rendering, and it keeps the first tokens cheap.
constexpr size_t kMarkdownMinBytes = 10;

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

std::string StreamingState::TakeContent() {
  std::string text = std::move(Content);
  Reset();
  return text;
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
  // The renderer draws a code block that is still open as code, so the
  // partial reply needs no special case for an unclosed fence.
  std::string r = render::RenderMarkdown(text, width, profile);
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
