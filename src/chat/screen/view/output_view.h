#pragma once

#include <string>

#include "chat/screen/model/model.h"
#include "render/color_profile.h"
#include "tui/runtime/keys.h"

namespace dozurazi::chat {

// The transcript shows a local command's first lines only; `o` in scroll
// mode opens the whole output of the tool line in view (the lowest one
// visible) over the transcript, in its own scrollable view. The status bar
// says so when no tool line with output is in view.
void OpenToolOutput(Model& m);

// Keys while the output is open: the scroll keys of scroll mode, and Esc
// or q to close it.
void OutputViewKey(Model& m, const tui::Key& key);

// Sizes the open output to the screen; for every window size.
void FitOutputView(Model& m);

// The whole screen while the output is open.
std::string RenderOutputScreen(const Model& m, render::ColorProfile profile);

}  // namespace dozurazi::chat
