#include "chat/screen/view/screen_text.h"

#include "core/control_text.h"

namespace dozurazi::chat {

std::string ScreenText(std::string_view text) {
  return core::NeutralizeControls(text, core::ControlChars::kDrop);
}

}  // namespace dozurazi::chat
