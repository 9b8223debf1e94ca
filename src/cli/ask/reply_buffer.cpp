#include "cli/ask/reply_buffer.h"

namespace dozurazi::cli {

void ReplyBuffer::Append(std::string_view piece) {
  if (cut_) return;
  if (piece.size() <= limit_ - text_.size()) {
    text_.append(piece);
    return;
  }
  size_t room = limit_ - text_.size();
  // Back to the start of the character the cut would split (a continuation
  // byte is 10xxxxxx).
  while (room > 0 && (static_cast<unsigned char>(piece[room]) & 0xC0) == 0x80) --room;
  text_.append(piece.substr(0, room));
  cut_ = true;
}

}  // namespace dozurazi::cli
