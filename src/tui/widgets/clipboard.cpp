#include "tui/widgets/clipboard.h"

#include <cstdlib>
#include <vector>

#include "core/context.h"
#include "core/process/process.h"

namespace dozurazi::tui {

namespace {
// Pastes beyond this are cut: the text area holds far less anyway.
constexpr size_t kMaxClipboardBytes = 1 << 20;

struct Tool {
  const char* program;
  std::vector<std::string> args;
  bool wayland_only;
};
}  // namespace

core::Result<std::string> ReadSystemClipboard(std::chrono::milliseconds timeout) {
  static const Tool kTools[] = {
      {"wl-paste", {"--no-newline"}, true},
      {"xclip", {"-selection", "clipboard", "-o"}, false},
      {"xsel", {"--clipboard", "--output"}, false},
  };
  bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  for (const Tool& tool : kTools) {
    if (tool.wayland_only && !wayland) continue;
    auto path = core::LookPath(tool.program);
    if (!path) continue;
    core::ProcessOptions options;
    options.argv = {*path};
    options.argv.insert(options.argv.end(), tool.args.begin(), tool.args.end());
    options.keep_bytes = kMaxClipboardBytes;
    auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), timeout);
    auto result = core::RunProcess(ctx, options);
    if (!result) return core::Fail(core::Wrap("reading the clipboard", result.error()));
    if (result->end == core::ProcessEnd::kDeadline) {
      return core::Fail(std::string("reading the clipboard: ") + tool.program + " timed out");
    }
    if (result->end != core::ProcessEnd::kExited || result->exit_code != 0) {
      return core::Fail(std::string("reading the clipboard: ") + tool.program + " failed");
    }
    return std::move(result->out.data);
  }
  return core::Fail("no clipboard tool found", core::ErrorKind::kNotFound);
}

}  // namespace dozurazi::tui
