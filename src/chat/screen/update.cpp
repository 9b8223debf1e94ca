#include "chat/screen/update.h"
#include "config/sandbox_setting.h"

#include <algorithm>
#include <chrono>

#include "chat/screen/input/copy.h"
#include "chat/screen/input/key_map.h"
#include "chat/screen/input/paste.h"
#include "chat/screen/slash/slash.h"
#include "chat/screen/stream/stream.h"
#include "chat/screen/view/layout.h"
#include "chat/screen/view/output_view.h"
#include "chat/screen/view/transcript.h"
#include "render/theme.h"
#include "tui/widgets/spinner.h"

namespace dozurazi::chat {
namespace {

using namespace std::chrono_literals;

constexpr auto kAnimationInterval = 200ms;
constexpr auto kCommandLimit = std::chrono::seconds(60);

tui::Cmd AnimationTick() {
  return tui::Tick(kAnimationInterval, [](tui::Clock::time_point) -> tui::Msg {
    return animationTickMsg{Clock::now()};
  });
}

// What a refresh must keep: a reader at the bottom stays there; otherwise
// the line at the top of the view, found again by the message it belongs to
// and its place within it, stays at the top.
struct ReadingPlace {
  bool atBottom = true;
  size_t message = 0;
  double within = 0;  // the fraction of the message above the top line
};

ReadingPlace PlaceOf(const Model& m) {
  ReadingPlace place;
  if (!m.view.ready || m.view.viewport.AtBottom()) return place;
  place.atBottom = false;
  const std::vector<int64_t>& starts = m.view.messageLines;
  const int64_t top = m.view.viewport.YOffset();
  const int64_t total = m.view.viewport.TotalLineCount();
  for (size_t i = 0; i < starts.size() && starts[i] <= top; ++i) {
    const int64_t end = i + 1 < starts.size() ? starts[i + 1] : total;
    place.message = i;
    place.within = end > starts[i] ? static_cast<double>(top - starts[i]) / (end - starts[i]) : 0;
  }
  return place;
}

void ReturnTo(Model& m, const ReadingPlace& place) {
  if (place.atBottom) {
    m.view.viewport.GotoBottom();
    return;
  }
  const std::vector<int64_t>& starts = m.view.messageLines;
  if (place.message >= starts.size()) return;
  const int64_t start = starts[place.message];
  const int64_t end = place.message + 1 < starts.size() ? starts[place.message + 1]
                                                        : m.view.viewport.TotalLineCount();
  m.view.viewport.SetYOffset(static_cast<int>(start + place.within * (end - start)));
}

void Resize(Model& m, const tui::WindowSizeMsg& size) {
  const ReadingPlace place = PlaceOf(m);
  const int64_t previous_width = m.view.width;
  m.view.width = size.width;
  m.view.height = size.height;
  RebuildHeader(m);
  if (m.view.width != previous_width) invalidateMessageCache(m);
  m.view.textarea.SetWidth(std::max(size.width - kInputFrameColumns, 1));
  if (m.view.ready) {
    m.view.viewport.SetWidth(size.width);
  } else {
    m.view.viewport = tui::Viewport(size.width, static_cast<int>(kMinTranscriptRows));
    m.view.ready = true;
  }
  RefreshTranscript(m);
  FitTranscript(m);
  ReturnTo(m, place);
  FitOutputView(m);
}

void OnAnimationTick(Model& m) {
  if (!m.turn.streaming) return;
  m.turn.typingIndicator.Tick();
  m.turn.streamState.ToggleCursor();
  RefreshTranscript(m);
  ScrollToBottomUnlessAway(m);
}

// What every message that no handler ended goes through: the input
// component, the transcript view with the auto-follow bookkeeping, then
// one batch of all commands.
tui::Cmd Tail(Model& m, const tui::Msg& msg, std::vector<tui::Cmd> cmds) {
  // The input takes its keys during a turn too: only Enter waits for the end.
  if (!m.view.focusViewport && !m.view.output.open) cmds.push_back(m.view.textarea.Update(msg));
  if (!msg.Is<tui::KeyMsg>()) {
    const bool near = isNearBottom(m);
    cmds.push_back(m.view.viewport.Update(msg));
    NoteScroll(m, near);
  }
  return tui::Batch(std::move(cmds));
}

}  // namespace

Model NewModel(client::Client client, std::string account_name, std::string endpoint,
               std::vector<std::string> enabled_cli_tools,
               tool_context::LocalToolContext local_tool_ctx) {
  Model m;
  // The Windows console and Windows Terminal take Alt+Enter themselves.
#ifdef _WIN32
  m.view.textarea.placeholder = "Ask VEXlar AI... (Enter to send, Ctrl+J for newline)";
#else
  m.view.textarea.placeholder = "Ask VEXlar AI... (Enter to send, Alt+Enter for newline)";
#endif
  // A backstop in characters; a paste is held to kInputLimitBytes, and says
  // what it cut.
  m.view.textarea.char_limit = kInputLimitBytes;
  m.view.textarea.SetHeight(3);
  m.view.textarea.keymap.insert_newline =
      tui::KeyBinding{{"alt+enter", "ctrl+j"}, "alt+enter", "newline"};
  (void)m.view.textarea.Focus();
  m.view.spinner = tui::Spinner::Dot();
  m.view.spinner.style = render::spinnerStyle;
  // The token in use (stored or from the environment) never reaches the
  // service or the screen through a command's output.
  m.session.executor = std::make_shared<const executor::Executor>(
      executor::NewExecutor(kCommandLimit)
          .WithSecret(client.APIToken())
          .WithSandboxRequired(config::SandboxRequired()));
  m.session.client = std::make_shared<const client::Client>(std::move(client));
  m.session.accountName = std::move(account_name);
  m.session.endpoint = std::move(endpoint);
  m.session.enabledCLITools = std::move(enabled_cli_tools);
  m.session.localToolCtx = std::move(local_tool_ctx);
  return m;
}

tui::Cmd Init(Model& m) {
  std::vector<tui::Cmd> cmds = {m.view.textarea.BlinkCmd(), m.view.spinner.Tick(), AnimationTick()};
  if (m.session.checkingLogin) cmds.push_back(CheckLoginCmd(m));
  return tui::Batch(std::move(cmds));
}

namespace {

tui::Cmd Dispatch(Model& m, const tui::Msg& msg) {
  if (const auto* tagged = msg.As<TurnMsg>()) return HandleTurnMsg(m, *tagged);
  if (const auto* failed = msg.As<streamErrorMsg>()) return HandleStreamError(m, failed->err);
  if (const auto* event = msg.As<streamEventMsg>()) return handleStreamEvent(m, event->event);
  if (const auto* tool = msg.As<toolResultMsg>()) {
    return handleToolResult(m, tool->toolCallID, tool->result);
  }
  if (const auto* copied = msg.As<ClipboardCopiedMsg>()) {
    NoteClipboardCopy(m, *copied);
    return {};
  }
  if (const auto* checked = msg.As<LoginCheckedMsg>()) {
    ApplyLoginCheck(m, *checked);
    return {};
  }
  if (const auto* login = msg.As<loginValidatedMsg>()) {
    handleLoginValidated(m, login->creds, login->err);
    return {};
  }

  std::vector<tui::Cmd> cmds;
  if (msg.Is<animationTickMsg>()) {
    OnAnimationTick(m);
    cmds.push_back(AnimationTick());
  } else if (const auto* size = msg.As<tui::WindowSizeMsg>()) {
    Resize(m, *size);
  } else if (msg.Is<tui::SpinnerTickMsg>()) {
    cmds.push_back(m.view.spinner.Update(msg));
  } else if (const auto* key = msg.As<tui::KeyMsg>()) {
    if (KeyMap(m, *key, cmds)) return tui::Batch(std::move(cmds));
  } else if (const auto* paste = msg.As<tui::PasteMsg>()) {
    m.view.statusNotice.clear();
    m.view.escPressedAt.reset();
    InsertPaste(m, paste->text);
    return tui::Batch(std::move(cmds));
  }
  return Tail(m, msg, std::move(cmds));
}

}  // namespace

tui::Cmd Update(Model& m, const tui::Msg& msg) {
  tui::Cmd cmd = Dispatch(m, msg);
  // The link line and the status come and go; the transcript takes the rows
  // they leave (or give up) instead of being cut at its top.
  FitTranscript(m);
  return cmd;
}

}  // namespace dozurazi::chat
