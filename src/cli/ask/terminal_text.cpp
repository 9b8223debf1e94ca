#include "cli/ask/terminal_text.h"

#include "cli/cmdline/output.h"
#include "core/control_text.h"

namespace dozurazi::cli {

std::string NeutralizeControls(std::string_view text) {
  return core::NeutralizeControls(text, core::ControlChars::kReplace);
}

std::string ForStream(std::string_view text, bool is_terminal) {
  return is_terminal ? NeutralizeControls(text) : std::string(text);
}

std::string StreamedText::Next(std::string_view piece) {
  if (!terminal_) return std::string(piece);
  std::string text = held_cr_ ? "\r" + std::string(piece) : std::string(piece);
  held_cr_ = text.ends_with('\r');
  if (held_cr_) text.pop_back();
  return NeutralizeControls(text);
}

bool WriteNow(std::FILE* stream, std::string_view text) {
  return Write(stream, text) && Flush(stream);
}

bool WriteStyledNow(std::FILE* stream, std::string_view text) {
  return WriteStyled(stream, text) && Flush(stream);
}

}  // namespace dozurazi::cli
