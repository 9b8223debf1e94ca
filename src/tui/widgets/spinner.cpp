#include "tui/widgets/spinner.h"

#include <algorithm>
#include <atomic>

namespace dozurazi::tui {

namespace {
std::atomic<int> g_next_id{1};
}

Spinner::Spinner(std::vector<std::string> frames, int frames_per_second)
    : frames_(std::move(frames)),
      interval_(std::chrono::milliseconds(1000) / std::max(frames_per_second, 1)),
      id_(g_next_id++) {
  if (frames_.empty()) frames_.push_back("");
}

Spinner Spinner::Dot() {
  return Spinner({"⣾ ", "⣽ ", "⣻ ", "⢿ ", "⡿ ", "⣟ ", "⣯ ", "⣷ "}, 10);
}

Cmd Spinner::Tick() {
  // A new tag retires any tick already on its way, so that two Tick calls
  // never make the spinner run twice as fast.
  int id = id_, tag = ++tag_;
  return tui::Tick(interval_, [id, tag](Clock::time_point) { return SpinnerTickMsg{id, tag}; });
}

Cmd Spinner::Update(const Msg& msg) {
  auto* tick = msg.As<SpinnerTickMsg>();
  if (!tick || tick->id != id_ || tick->tag != tag_) return {};
  frame_ = (frame_ + 1) % frames_.size();
  return Tick();
}

std::string Spinner::View() const {
  return style.Render(frames_[frame_], profile);
}

}  // namespace dozurazi::tui
