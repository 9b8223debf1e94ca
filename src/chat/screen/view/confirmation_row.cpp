#include "chat/screen/view/confirmation_row.h"

#include <algorithm>

#include "chat/screen/view/screen_text.h"
#include "render/style.h"
#include "render/theme.h"
#include "render/wrap.h"

namespace dozurazi::chat {
namespace {

using render::Style;

// The command is broken anywhere, so every character of it shows; the other
// rows at spaces.
std::string Wrapped(const std::string& text, int64_t width) {
  return render::HardWrap(text, static_cast<int>(std::max<int64_t>(width, 1)));
}

std::string WordWrapped(const std::string& text, int64_t width) {
  return render::HardWrap(render::WordWrap(text, static_cast<int>(std::max<int64_t>(width, 1))),
                          static_cast<int>(std::max<int64_t>(width, 1)));
}

// The first `rows` lines of `text`, and how many more there were.
std::string FirstRows(const std::string& text, int64_t rows, int64_t& more) {
  size_t end = 0;
  for (int64_t seen = 0; seen < rows; ++seen) {
    end = text.find('\n', end);
    if (end == std::string::npos) {
      more = 0;
      return text;
    }
    if (seen + 1 < rows) ++end;
  }
  more = static_cast<int64_t>(
      std::count(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\n'));
  return text.substr(0, end);
}

}  // namespace

std::string FormatConfirmationRow(const CommandProposal& proposal, bool explained, int64_t width,
                                  render::ColorProfile profile) {
  const Style accent = Style().Foreground(render::warningColor).Bold();
  const Style muted = Style().Foreground(render::mutedColor);
  std::string out =
      accent.Render("Run " + ScreenText(proposal.tool_type) + " command?", profile) + "\n";
  int64_t more = 0;
  std::string command = FirstRows(Wrapped("$ " + ScreenText(proposal.command), width),
                                  kConfirmationCommandRows, more);
  out += command + "\n";
  if (more > 0) {
    out +=
        muted.Render("… " + std::to_string(more) + " more rows; e shows what runs", profile) + "\n";
  }
  out += muted.Render(
             WordWrapped("route " + proposal.route + " · folder " +
                             ScreenText(proposal.working_folder) + " · sandbox " + proposal.sandbox,
                         width),
             profile) +
         "\n";
  if (explained) out += WordWrapped(ScreenText(ExplainAllowed(proposal)), width) + "\n";
  out += WordWrapped("y run · n decline · a allow this text for the session · e why · Esc declines",
                     width);
  return out;
}

}  // namespace dozurazi::chat
