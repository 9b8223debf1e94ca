#include "cli/cmdline/output.h"

namespace dozurazi::cli {

bool Write(std::FILE* stream, std::string_view text) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace dozurazi::cli
