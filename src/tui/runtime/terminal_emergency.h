#pragma once

#include <string_view>

// The platform's half of TerminalModes: the state EmergencyRestoreTerminal
// reads, which only the platform's file knows the shape of. Called on the
// update thread only.
namespace dozurazi::tui::detail {

// The bytes that undo the escape-sequence modes, for the terminal of
// `out_fd` (-1: none); cut at the emergency buffer's size.
void PublishEmergencyBytes(int out_fd, std::string_view bytes);

// Whether the emergency path also puts back the input modes raw mode saved.
void SetEmergencyInputModes(bool saved_modes_apply);

}  // namespace dozurazi::tui::detail
