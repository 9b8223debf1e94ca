#include "cli/cmdline/output_console.h"

namespace dozurazi::cli {

// A terminal takes bytes as they are; the C library's buffering serves it.
std::optional<bool> WriteIfConsole(std::FILE*, std::string_view) {
  return std::nullopt;
}

void FlushConsole(std::FILE*) {}

void SetConsoleWriteCallForTesting(ConsoleWriteCall) {}

}  // namespace dozurazi::cli
