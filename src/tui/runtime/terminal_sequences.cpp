// The terminal modes that are escape sequences, the same on every platform:
// each is written now and undone, in reverse order, by Restore or by the
// emergency restore.
#include <string>

#include "tui/runtime/terminal.h"

namespace dozurazi::tui {

void TerminalModes::PushSequence(const std::string& on, const std::string& off) {
  out_.Write(on);
  Output* out = &out_;
  changes_.push_back(Change{[out, on] { out->Write(on); }, [out, off] { out->Write(off); }, off});
  PublishEmergencyState();
}

void TerminalModes::EnterAltScreen() {
  PushSequence("\x1b[?1049h\x1b[H\x1b[2J", "\x1b[?1049l");
}
void TerminalModes::HideCursor() {
  PushSequence("\x1b[?25l", "\x1b[?25h");
}
void TerminalModes::EnableBracketedPaste() {
  PushSequence("\x1b[?2004h", "\x1b[?2004l");
}

void TerminalModes::EnableMouse() {
  PushSequence("\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l");
}

}  // namespace dozurazi::tui
