#pragma once

#include <cstdint>
#include <string>

#include "chat/turn/consent.h"
#include "render/color_profile.h"

namespace dozurazi::chat {

// A command is shown on at most this many rows; past them the row says how
// much more there is, and `e` shows every word that runs.
inline constexpr int64_t kConfirmationCommandRows = 8;

// The confirmation row above the input: the command, its route, the working
// folder, the sandbox level and the keys, and with `explained` why the
// policy allowed it. Service text is made safe for the screen. No trailing
// line feed.
std::string FormatConfirmationRow(const CommandProposal& proposal, bool explained, int64_t width,
                                  render::ColorProfile profile);

}  // namespace dozurazi::chat
