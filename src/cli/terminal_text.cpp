#include "cli/terminal_text.h"

#include "cli/cmdline/output.h"
#include "core/control_text.h"

namespace dozurazi::cli {

std::string NeutralizeControls(std::string_view text) {
  return core::NeutralizeControls(text, core::ControlChars::kReplace);
}

std::string ForStream(std::string_view text, bool is_terminal) {
  return is_terminal ? NeutralizeControls(text) : std::string(text);
}

bool WriteNow(std::FILE* stream, std::string_view text) {
  return Write(stream, text) && std::fflush(stream) == 0;
}

}  // namespace dozurazi::cli
