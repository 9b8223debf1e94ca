#pragma once

// The "Thinking…" line of the one-shot ask: drawn on stderr while nothing
// of the answer has come yet, so a slow first reply does not look like a
// hang. It only ever draws on a terminal, and it is erased before anything
// else is written, so the answer and the notices start on a clean line.

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace dozurazi::cli {

class ThinkingSpinner {
 public:
  // Draws the first frame at once and the next ones from a thread, until
  // Stop; does nothing at all when `enabled` is false (stderr is no terminal).
  ThinkingSpinner(std::FILE* err, bool enabled);
  ~ThinkingSpinner();
  ThinkingSpinner(const ThinkingSpinner&) = delete;
  ThinkingSpinner& operator=(const ThinkingSpinner&) = delete;

  // Stops the drawing and erases the line. Safe to call more than once, from
  // the thread that made the spinner; returns once nothing more is drawn.
  void Stop();

  // One frame: a CR, then the frame's glyph and the label.
  static std::string Frame(size_t index);
  // What erases a frame: a CR and "erase to the end of the line".
  static constexpr const char* kErase = "\r\x1b[K";

 private:
  void Animate();

  std::FILE* err_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool active_ = false;
  std::thread thread_;
};

}  // namespace dozurazi::cli
