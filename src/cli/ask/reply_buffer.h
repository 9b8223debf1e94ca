#pragma once

// The one-shot ask keeps the streamed reply to write it once more when the
// stream closes without `done`. The text is already on standard output, so
// only so much of it is worth holding: a reply without end must not grow the
// client without end.

#include <cstddef>
#include <string>
#include <string_view>

namespace dozurazi::cli {

inline constexpr size_t kMaxRepeatedReplyBytes = size_t{16} << 20;

class ReplyBuffer {
 public:
  explicit ReplyBuffer(size_t limit = kMaxRepeatedReplyBytes) : limit_(limit) {}

  // Appends `piece` while there is room; the first piece that does not fit
  // is cut at a character boundary and nothing more is kept.
  void Append(std::string_view piece);

  const std::string& Text() const { return text_; }
  bool Cut() const { return cut_; }
  size_t Limit() const { return limit_; }

 private:
  size_t limit_;
  std::string text_;
  bool cut_ = false;
};

}  // namespace dozurazi::cli
