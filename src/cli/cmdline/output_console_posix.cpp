#include "cli/cmdline/output_console.h"

namespace dozurazi::cli {

// A terminal takes bytes as they are; the C library's buffering serves it.
std::optional<bool> WriteIfConsole(std::FILE*, std::string_view) {
  return std::nullopt;
}

void FlushConsole(std::FILE*) {}

// Taken by value: the Windows side keeps it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void SetConsoleWriteCallForTesting(ConsoleWriteCall) {}

}  // namespace dozurazi::cli
