#include "core/cursor_control.h"

#include "core/environment.h"

namespace dozurazi::core {

bool HasCursorControl(std::optional<std::string_view> term) {
  return !term || *term != "dumb";
}

bool TerminalHasCursorControl() {
  std::optional<std::string> term = LookupEnv("TERM");
  return HasCursorControl(term ? std::optional<std::string_view>(*term) : std::nullopt);
}

}  // namespace dozurazi::core
