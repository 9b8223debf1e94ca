#include "chat/screen/update.h"

#include <algorithm>
#include <chrono>

#include "chat/screen/copy.h"
#include "chat/screen/layout.h"
#include "chat/screen/slash.h"
#include "chat/screen/stream.h"
#include "chat/screen/transcript.h"
#include "core/unicode_text.h"
#include "render/theme.h"
#include "tui/widgets/spinner.h"

namespace dozurazi::chat {
namespace {

using namespace std::chrono_literals;

constexpr auto kAnimationInterval = 200ms;
constexpr auto kCommandLimit = std::chrono::seconds(60);
// Rows of the screen besides the header and the transcript.
constexpr int64_t kFixedRows = 10;

tui::Cmd AnimationTick() {
  return tui::Tick(kAnimationInterval, [](tui::Clock::time_point) -> tui::Msg {
    return animationTickMsg{Clock::now()};
  });
}

bool IsRune(const tui::Key& key, std::string_view text) {
  return key.type == tui::KeyType::kRunes && !key.alt && !key.ctrl && key.runes == text;
}

// Local commands still running end with the chat; Run waits for them.
tui::Cmd Quit(Model& m) {
  m.quitting = true;
  m.localCommands->Cancel();
  return tui::Quit();
}

// Returns the input's cursor blink, which stopped while the turn ran. What
// streamed so far stays, marked as cancelled, and the screen is redrawn at
// once: the running tool line, the dots and the cursor must not stay frozen.
tui::Cmd CancelTurn(Model& m) {
  if (!m.cancelFunc) return {};
  (*m.cancelFunc)();
  m.streaming = false;
  m.streamState.Stop();
  KeepPartialReply(m, kReplyCancelled);
  RefreshTranscript(m);
  m.viewport.GotoBottom();
  return m.textarea.Focus();
}

tui::Cmd FocusInput(Model& m) {
  m.focusViewport = false;
  return m.textarea.Focus();
}

// Keys in transcript focus; every key is consumed.
tui::Cmd TranscriptKey(Model& m, const tui::Key& key) {
  const std::string name = key.String();
  tui::Viewport& view = m.viewport;
  if (name == "tab" || name == "enter" || name == "esc") return FocusInput(m);
  if (name == "up" || IsRune(key, "k")) {
    view.LineUp(1);
  } else if (name == "down" || IsRune(key, "j")) {
    view.LineDown(1);
  } else if (name == "pgup" || IsRune(key, "u")) {
    if (!view.AtTop()) view.LineUp(view.height() / 2);
  } else if (name == "pgdown" || IsRune(key, "d")) {
    view.HalfViewDown();
  } else if (name == "home" || IsRune(key, "g")) {
    view.GotoTop();
  } else if (name == "end" || IsRune(key, "G")) {
    view.GotoBottom();
  } else if (IsRune(key, "y") || IsRune(key, "c")) {
    return CopyNewestReply(m);
  }
  return {};
}

tui::Cmd Submit(Model& m) {
  std::string value = m.textarea.Value();
  std::string_view trimmed = core::TrimSpace(value);
  if (trimmed.empty()) return {};
  auto [handled, cmd] = handleSlashCommand(m, trimmed);
  if (handled) return cmd;
  // The history keeps what was typed; the message is sent trimmed.
  m.cmdHistory.Add(value);
  return sendMessage(m);
}

bool OneLineInput(const Model& m) {
  return m.textarea.Focused() && m.textarea.Value().find('\n') == std::string::npos;
}

// Keys in input focus with no turn running. Sets `consumed` to false for
// keys that go on to the input component.
tui::Cmd InputKey(Model& m, const tui::Key& key, bool& consumed) {
  const std::string name = key.String();
  consumed = true;
  if (name == "esc") return Quit(m);
  if (name == "tab") {
    m.focusViewport = true;
    m.textarea.Blur();
    return {};
  }
  if (name == "enter") return Submit(m);
  if (name == "ctrl+u") {
    m.textarea.Reset();
    m.cmdHistory.Reset();
    return {};
  }
  if (name == "up" && OneLineInput(m)) {
    m.cmdHistory.SetCurrent(m.textarea.Value());
    auto [text, found] = m.cmdHistory.Previous();
    if (found) {
      m.textarea.SetValue(text);
      return {};
    }
  } else if (name == "down" && OneLineInput(m)) {
    // Only a walk through the history has somewhere to go; without one the
    // draft stays as it is.
    if (m.cmdHistory.IsNavigating() && !m.cmdHistory.Entries().empty()) {
      m.textarea.SetValue(m.cmdHistory.Next().first);
    }
    return {};
  }
  consumed = false;
  return {};
}

// The wheel scrolls the transcript in every mode, during a turn too, and
// never reaches the input: the draft and the history walk stay as they are.
constexpr int kWheelLines = 3;

// The auto-follow bookkeeping after the transcript may have moved: during a
// turn, leaving the bottom stops the following and coming back resumes it.
void NoteScroll(Model& m, bool was_near) {
  if (!m.streaming) return;
  const bool now_near = isNearBottom(m);
  if (was_near && !now_near) m.userScrolledAway = true;
  if (now_near) m.userScrolledAway = false;
}

void Wheel(Model& m, const tui::Key& key) {
  const bool near = isNearBottom(m);
  if (key.type == tui::KeyType::kWheelUp) {
    m.viewport.LineUp(kWheelLines);
  } else {
    m.viewport.LineDown(kWheelLines);
  }
  NoteScroll(m, near);
}

// Returns true when the key was consumed; its command goes to `cmds`.
bool KeyMap(Model& m, const tui::Key& key, std::vector<tui::Cmd>& cmds) {
  m.statusNotice.clear();
  if (key.type == tui::KeyType::kWheelUp || key.type == tui::KeyType::kWheelDown) {
    Wheel(m, key);
    return true;
  }
  const std::string name = key.String();
  if (name == "ctrl+c") {
    if (m.streaming && m.cancelFunc) (*m.cancelFunc)();
    cmds.push_back(Quit(m));
    return true;
  }
  if (m.streaming) {
    // During a turn only Esc acts; the input takes no keys until it ends.
    if (name == "esc") cmds.push_back(CancelTurn(m));
    return true;
  }
  if (m.focusViewport) {
    cmds.push_back(TranscriptKey(m, key));
    return true;
  }
  bool consumed = true;
  cmds.push_back(InputKey(m, key, consumed));
  return consumed;
}

// The transcript's rows by the fixed allowance for the rest of the screen.
int64_t TranscriptAllowance(const Model& m) {
  const int64_t header_lines = std::count(m.cachedHeader.begin(), m.cachedHeader.end(), '\n');
  return m.height - header_lines - kFixedRows;
}

void Resize(Model& m, const tui::WindowSizeMsg& size) {
  const int64_t previous_width = m.width;
  m.width = size.width;
  m.height = size.height;
  m.cachedHeader = FormatFullHeader(m.accountName, m.width, m.enabledCLITools,
                                    LocalToolContextOf(m), m.profile, SystemToolProbe(), m.version);
  m.cachedHeaderWidth = m.width;
  if (m.width != previous_width) invalidateMessageCache(m);

  const int64_t transcript_rows = std::max(TranscriptAllowance(m), kMinTranscriptRows);
  if (m.ready) {
    m.viewport.SetWidth(size.width);
    m.viewport.SetHeight(static_cast<int>(transcript_rows));
  } else {
    m.viewport = tui::Viewport(size.width, static_cast<int>(transcript_rows));
    m.ready = true;
  }
  RefreshTranscript(m);
  m.textarea.SetWidth(size.width - 4);
}

void OnAnimationTick(Model& m) {
  if (!m.streaming) return;
  m.typingIndicator.Tick();
  m.streamState.ToggleCursor();
  RefreshTranscript(m);
  ScrollToBottomUnlessAway(m);
}

// What every message that no handler ended goes through: the input
// component, the transcript view with the auto-follow bookkeeping, then
// one batch of all commands.
tui::Cmd Tail(Model& m, const tui::Msg& msg, std::vector<tui::Cmd> cmds) {
  if (!m.streaming && !m.focusViewport) cmds.push_back(m.textarea.Update(msg));
  if (!msg.Is<tui::KeyMsg>()) {
    const bool near = isNearBottom(m);
    cmds.push_back(m.viewport.Update(msg));
    NoteScroll(m, near);
  }
  return tui::Batch(std::move(cmds));
}

}  // namespace

Model NewModel(client::Client client, std::string account_name, std::string endpoint,
               std::vector<std::string> enabled_cli_tools,
               tool_context::LocalToolContext local_tool_ctx) {
  Model m;
  m.textarea.placeholder = "Ask VEXlar AI... (Enter to send, Alt+Enter for newline)";
  m.textarea.char_limit = 4000;
  m.textarea.SetHeight(3);
  m.textarea.keymap.insert_newline =
      tui::KeyBinding{{"alt+enter", "ctrl+j"}, "alt+enter", "newline"};
  (void)m.textarea.Focus();
  m.spinner = tui::Spinner::Dot();
  m.spinner.style = render::spinnerStyle;
  // The token in use (stored or from the environment) never reaches the
  // service or the screen through a command's output.
  m.executor = std::make_shared<const executor::Executor>(
      executor::NewExecutor(kCommandLimit).WithSecret(client.APIToken()));
  m.client = std::make_shared<const client::Client>(std::move(client));
  m.accountName = std::move(account_name);
  m.endpoint = std::move(endpoint);
  m.enabledCLITools = std::move(enabled_cli_tools);
  m.localToolCtx = std::move(local_tool_ctx);
  return m;
}

tui::Cmd Init(Model& m) {
  return tui::Batch({m.textarea.BlinkCmd(), m.spinner.Tick(), AnimationTick()});
}

namespace {

tui::Cmd Dispatch(Model& m, const tui::Msg& msg) {
  if (const auto* tagged = msg.As<TurnMsg>()) return HandleTurnMsg(m, *tagged);
  if (const auto* failed = msg.As<streamErrorMsg>()) return HandleStreamError(m, failed->err);
  if (const auto* event = msg.As<streamEventMsg>()) return handleStreamEvent(m, event->event);
  if (const auto* tool = msg.As<toolResultMsg>()) {
    return handleToolResult(m, tool->toolCallID, tool->result);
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
    cmds.push_back(m.spinner.Update(msg));
  } else if (const auto* key = msg.As<tui::KeyMsg>()) {
    if (KeyMap(m, *key, cmds)) return tui::Batch(std::move(cmds));
  }
  return Tail(m, msg, std::move(cmds));
}

}  // namespace

tui::Cmd Update(Model& m, const tui::Msg& msg) {
  tui::Cmd cmd = Dispatch(m, msg);
  // The spinner and the link line come and go with the turn; the transcript
  // takes the rows they leave (or give up) instead of being cut at its top.
  FitTranscript(m, TranscriptAllowance(m));
  return cmd;
}

}  // namespace dozurazi::chat
