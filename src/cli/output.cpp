#include "cli/output.h"

namespace dozurazi::cli {

void Write(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace dozurazi::cli
