#include "chat/screen/view/output_view.h"

#include <fmt/format.h>

#include <algorithm>

#include "chat/screen/view/layout.h"
#include "chat/screen/view/screen_text.h"
#include "render/style.h"
#include "render/theme.h"
#include "render/wrap.h"

namespace dozurazi::chat {
namespace {

// The title row and its divider above, the divider and the key hints below.
constexpr int kFrameRows = 4;

bool HasOutput(const ToolStatus& tool) {
  return !tool.Output.empty() || !tool.Error.empty();
}

// The lowest tool line in view that has something to show.
ToolStatusPtr ToolInView(const Model& m) {
  const int64_t top = m.view.viewport.YOffset();
  const int64_t bottom = top + m.view.viewport.height();
  ToolStatusPtr found;
  for (const auto& [line, tool] : m.view.toolLines) {
    if (line >= top && line < bottom && tool && HasOutput(*tool)) found = tool;
  }
  return found;
}

int TextWidth(const Model& m) {
  return static_cast<int>(std::max<int64_t>(m.view.width - 1, 1));
}

}  // namespace

void OpenToolOutput(Model& m) {
  ToolStatusPtr tool = ToolInView(m);
  if (!tool) {
    m.view.statusNotice = "No command output in view";
    return;
  }
  OutputView& out = m.view.output;
  out.open = true;
  out.title = ScreenText(tool->Command.empty() ? tool->Description : "$ " + tool->Command);
  out.text = ScreenText(tool->Output.empty() ? tool->Error : tool->Output);
  out.viewport = tui::Viewport();
  FitOutputView(m);
}

void FitOutputView(Model& m) {
  OutputView& out = m.view.output;
  if (!out.open) return;
  const int offset = out.viewport.YOffset();
  out.viewport.SetWidth(TextWidth(m));
  out.viewport.SetHeight(static_cast<int>(std::max<int64_t>(m.view.height - kFrameRows, 1)));
  out.viewport.SetContent(render::HardWrap(out.text, TextWidth(m)));
  out.viewport.SetYOffset(offset);
}

void OutputViewKey(Model& m, const tui::Key& key) {
  const std::string name = key.String();
  tui::Viewport& view = m.view.output.viewport;
  auto rune = [&key](std::string_view text) {
    return key.type == tui::KeyType::kRunes && !key.alt && !key.ctrl && key.runes == text;
  };
  if (name == "esc" || rune("q") || rune("o")) {
    m.view.output = OutputView{};
  } else if (name == "up" || rune("k")) {
    view.LineUp(1);
  } else if (name == "down" || rune("j")) {
    view.LineDown(1);
  } else if (name == "pgup" || rune("u")) {
    view.HalfViewUp();
  } else if (name == "pgdown" || rune("d") || rune(" ")) {
    view.HalfViewDown();
  } else if (name == "home" || rune("g")) {
    view.GotoTop();
  } else if (name == "end" || rune("G")) {
    view.GotoBottom();
  }
}

std::string RenderOutputScreen(const Model& m, render::ColorProfile profile) {
  const OutputView& out = m.view.output;
  const int width = static_cast<int>(std::max<int64_t>(m.view.width, 1));
  // Only the title's first row: a long command must not push the output off.
  std::string title = render::HardWrap(out.title, width);
  title = title.substr(0, title.find('\n'));
  std::string screen =
      render::Style().Foreground(render::primaryColor).Bold().Render(title, profile);
  screen += "\n" + FormatDivider(m.view.width, profile) + "\n";
  screen += out.viewport.View() + "\n";
  screen += FormatDivider(m.view.width, profile) + "\n";
  const std::string where = fmt::format(
      "lines {}-{} of {}", out.viewport.TotalLineCount() == 0 ? 0 : out.viewport.YOffset() + 1,
      std::min(out.viewport.YOffset() + out.viewport.height(), out.viewport.TotalLineCount()),
      out.viewport.TotalLineCount());
  screen +=
      render::Style()
          .Foreground(render::mutedColor)
          .Render("j/k line  •  u/d page  •  g/G top/bottom  •  Esc close  •  " + where, profile);
  return screen;
}

}  // namespace dozurazi::chat
