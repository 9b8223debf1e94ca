// What TerminalModes does the same on every platform: the modes that are
// escape sequences, the undo stack, and keeping the emergency path's copy of
// it current. Raw mode and the emergency path itself are the platform's.
#include <string>

#include "tui/runtime/terminal.h"
#include "tui/runtime/terminal_emergency.h"

namespace dozurazi::tui {

TerminalModes::TerminalModes(int in_fd, int out_fd, Output& out)
    : in_fd_(in_fd), out_fd_(out_fd), out_(out) {}

TerminalModes::~TerminalModes() {
  Restore();
}

// Each sequence is written now and undone, in reverse order, by Restore or
// by the emergency restore.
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

void TerminalModes::PublishEmergencyState() const {
  std::string bytes = "\x1b[0m";
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) bytes += it->undo_bytes;
  detail::PublishEmergencyBytes(out_fd_, bytes);
}

void TerminalModes::Restore() {
  if (!applied_) return;
  // Nothing is left for the emergency path to undo.
  detail::PublishEmergencyBytes(out_fd_, {});
  detail::SetEmergencyInputModes(false);
  out_.Write("\x1b[0m");
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) it->undo();
  applied_ = false;
}

void TerminalModes::Reapply() {
  if (applied_) return;
  for (auto& change : changes_) change.apply();
  applied_ = true;
  detail::SetEmergencyInputModes(raw_);
  PublishEmergencyState();
}

}  // namespace dozurazi::tui
