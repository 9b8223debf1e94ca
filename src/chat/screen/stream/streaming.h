#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/color_profile.h"
#include "render/style.h"

namespace dozurazi::chat {

using Clock = std::chrono::system_clock;

// The assistant reply while it streams in: its text, a blinking cursor and a
// render cache keyed by the text's byte length, so the transcript can be
// redrawn on every animation tick without rendering the Markdown again.
class StreamingState {
 public:
  StreamingState();

  void Reset();
  void Start();  // Reset, then active
  void Stop();   // no cursor; the text and the cache stay
  void Append(std::string_view text);
  const std::string& GetContent() const { return Content; }
  // Hands the text over (it becomes a message) and resets.
  std::string TakeContent();
  void ToggleCursor();
  Clock::duration TimeSinceLastUpdate() const;

  // The reply in progress as the transcript shows it, cursor included while
  // it streams.
  std::string RenderStreamingContent(int64_t width, render::ColorProfile profile);

  std::string Content;
  Clock::time_point LastUpdate;
  bool IsActive = false;
  bool CursorVisible = true;

 private:
  std::string renderPartialMarkdown(std::string_view text, int64_t width,
                                    render::ColorProfile profile);
  std::string renderCursor(render::ColorProfile profile) const;

  int64_t last_rendered_len_ = 0;
  std::string rendered_cache_;
};

// The four-frame dot animation beside the assistant label during a turn.
class TypingIndicator {
 public:
  TypingIndicator();

  void Start();
  void Stop();
  void Tick();  // advances one frame once the interval has passed
  std::string View(render::ColorProfile profile) const;

  bool IsActive() const { return is_active_; }
  size_t Current() const { return static_cast<size_t>(current_); }
  // Tests move the last advance back instead of sleeping.
  void SetLastTickForTest(Clock::time_point t) { last_tick_ = t; }

 private:
  std::vector<std::string> frames_;
  int64_t current_ = 0;
  Clock::time_point last_tick_;
  Clock::duration interval_ = std::chrono::milliseconds(200);
  bool is_active_ = false;
  render::Style style_;
};

TypingIndicator NewTypingIndicator();

}  // namespace dozurazi::chat
