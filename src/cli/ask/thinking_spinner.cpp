#include "cli/ask/thinking_spinner.h"

#include <array>
#include <chrono>
#include <string_view>

#include "cli/ask/terminal_text.h"

namespace dozurazi::cli {
namespace {

constexpr std::array<std::string_view, 10> kGlyphs = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                      "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr auto kFrameInterval = std::chrono::milliseconds(100);

}  // namespace

ThinkingSpinner::ThinkingSpinner(std::FILE* err, bool enabled) : err_(err), active_(enabled) {
  if (!active_) return;
  WriteStyledNow(err_, Frame(0));
  thread_ = std::thread([this] { Animate(); });
}

ThinkingSpinner::~ThinkingSpinner() {
  Stop();
}

std::string ThinkingSpinner::Frame(size_t index) {
  return "\r" + std::string(kGlyphs[index % kGlyphs.size()]) + " Thinking…";
}

void ThinkingSpinner::Animate() {
  std::unique_lock lock(mutex_);
  for (size_t frame = 1;; ++frame) {
    if (wake_.wait_for(lock, kFrameInterval, [this] { return stopping_; })) return;
    WriteStyledNow(err_, Frame(frame));
  }
}

void ThinkingSpinner::Stop() {
  if (!active_) return;
  active_ = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  WriteStyledNow(err_, kErase);
}

}  // namespace dozurazi::cli
