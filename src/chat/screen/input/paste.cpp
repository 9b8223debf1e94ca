#include "chat/screen/input/paste.h"

#include <fmt/format.h>

#include "core/utf8.h"
#include "render/text_width.h"

namespace dozurazi::chat {

void InsertPaste(Model& m, std::string_view text) {
  tui::TextArea& input = m.view.textarea;
  if (m.view.focusViewport) {
    m.view.focusViewport = false;
    (void)input.Focus();
  }
  const size_t held = input.Value().size();
  const size_t room = held >= kInputLimitBytes ? 0 : kInputLimitBytes - held;
  std::string_view fits = core::TruncateUTF8(text, room);
  input.InsertString(fits);
  if (fits.size() == text.size()) return;
  m.view.statusNotice = fmt::format("Pasted {} of {} characters: the input holds at most 256 KiB",
                                    render::CharCount(fits), render::CharCount(text));
}

}  // namespace dozurazi::chat
