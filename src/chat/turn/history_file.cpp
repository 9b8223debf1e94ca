#include "chat/turn/history_file.h"

namespace dozurazi::chat::history_file {

core::Result<std::string> ReadTail(const LockedFile& file, size_t bytes) {
  auto size = file.Size();
  if (!size) return core::Fail(size.error());
  std::uint64_t start = *size > bytes ? *size - bytes : 0;
  auto text = file.ReadAt(start, static_cast<size_t>(*size - start));
  if (!text) return core::Fail(text.error());
  if (start > 0) {
    size_t first_line = text->find('\n');
    text->erase(0, first_line == std::string::npos ? text->size() : first_line + 1);
  }
  return text;
}

}  // namespace dozurazi::chat::history_file
