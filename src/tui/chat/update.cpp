#include "tui/chat/update.h"

#include <algorithm>
#include <chrono>

#include "config/credentials.h"
#include "core/unicode_text.h"
#include "render/theme.h"
#include "tui/chat/layout.h"
#include "tui/chat/slash.h"
#include "tui/chat/stream.h"
#include "tui/chat/transcript.h"
#include "tui/widgets/spinner.h"

namespace dozurazi::chat {
namespace {

using namespace std::chrono_literals;

constexpr auto kAnimationInterval = 200ms;
constexpr auto kCommandLimit = std::chrono::seconds(60);
// Rows of the screen besides the header and the transcript.
constexpr int64_t kFixedRows = 10;
constexpr int64_t kMinTranscriptRows = 5;

tui::Cmd animationTick() {
  return tui::Tick(kAnimationInterval, [](tui::Clock::time_point) -> tui::Msg {
    return animationTickMsg{Clock::now()};
  });
}

bool isRune(const tui::Key& key, std::string_view text) {
  return key.type == tui::KeyType::kRunes && !key.alt && !key.ctrl && key.runes == text;
}

tui::Cmd quit(Model& m) {
  m.quitting = true;
  return tui::Quit();
}

// Returns the input's cursor blink, which stopped while the turn ran.
tui::Cmd cancelTurn(Model& m) {
  if (!m.cancelFunc) return {};
  (*m.cancelFunc)();
  m.streaming = false;
  m.streamState->Stop();
  m.typingIndicator->Stop();
  return m.textarea.Focus();
}

tui::Cmd focusInput(Model& m) {
  m.focusViewport = false;
  return m.textarea.Focus();
}

void copyNewestAssistantMessage(const Model& m) {
  auto it = std::find_if(m.messages.rbegin(), m.messages.rend(),
                         [](const Message& message) { return message.Role == "assistant"; });
  if (it != m.messages.rend()) (void)copyToClipboard(it->Content);
}

// Keys in transcript focus; every key is consumed.
tui::Cmd transcriptKey(Model& m, const tui::Key& key) {
  const std::string name = key.String();
  tui::Viewport& view = m.viewport;
  if (name == "tab" || name == "enter" || name == "esc") return focusInput(m);
  if (name == "up" || isRune(key, "k")) {
    view.LineUp(1);
  } else if (name == "down" || isRune(key, "j")) {
    view.LineDown(1);
  } else if (name == "pgup" || isRune(key, "u")) {
    if (!view.AtTop()) view.LineUp(view.height() / 2);
  } else if (name == "pgdown" || isRune(key, "d")) {
    view.HalfViewDown();
  } else if (name == "home" || isRune(key, "g")) {
    view.GotoTop();
  } else if (name == "end" || isRune(key, "G")) {
    view.GotoBottom();
  } else if (isRune(key, "y") || isRune(key, "c")) {
    copyNewestAssistantMessage(m);
  }
  return {};
}

tui::Cmd submit(Model& m) {
  std::string value = m.textarea.Value();
  std::string_view trimmed = core::TrimSpace(value);
  if (trimmed.empty()) return {};
  auto [handled, cmd] = handleSlashCommand(m, trimmed);
  if (handled) return cmd;
  // The history keeps what was typed; the message is sent trimmed.
  m.cmdHistory->Add(value);
  return sendMessage(m);
}

bool oneLineInput(const Model& m) {
  return m.textarea.Focused() && m.textarea.Value().find('\n') == std::string::npos;
}

// Keys in input focus with no turn running. Sets `consumed` to false for
// keys that go on to the input component.
tui::Cmd inputKey(Model& m, const tui::Key& key, bool& consumed) {
  const std::string name = key.String();
  consumed = true;
  if (name == "esc") return quit(m);
  if (name == "tab") {
    m.focusViewport = true;
    m.textarea.Blur();
    return {};
  }
  if (name == "enter") return submit(m);
  if (name == "ctrl+u") {
    m.textarea.Reset();
    m.cmdHistory->Reset();
    return {};
  }
  if (name == "up" && oneLineInput(m)) {
    m.cmdHistory->SetCurrent(m.textarea.Value());
    auto [text, found] = m.cmdHistory->Previous();
    if (found) {
      m.textarea.SetValue(text);
      return {};
    }
  } else if (name == "down" && oneLineInput(m)) {
    m.textarea.SetValue(m.cmdHistory->Next().first);
    return {};
  }
  consumed = false;
  return {};
}

// Returns true when the key was consumed; its command goes to `cmds`.
bool keyMap(Model& m, const tui::Key& key, std::vector<tui::Cmd>& cmds) {
  const std::string name = key.String();
  if (name == "ctrl+c") {
    if (m.streaming && m.cancelFunc) (*m.cancelFunc)();
    cmds.push_back(quit(m));
    return true;
  }
  if (m.streaming) {
    // During a turn only Esc acts; the input takes no keys until it ends.
    if (name == "esc") cmds.push_back(cancelTurn(m));
    return true;
  }
  if (m.focusViewport) {
    cmds.push_back(transcriptKey(m, key));
    return true;
  }
  bool consumed = true;
  cmds.push_back(inputKey(m, key, consumed));
  return consumed;
}

void resize(Model& m, const tui::WindowSizeMsg& size) {
  const int64_t previousWidth = m.width;
  m.width = size.width;
  m.height = size.height;
  m.cachedHeader =
      FormatFullHeader(m.accountName, m.width, m.enabledCLITools, m.localToolCtx.get());
  m.cachedHeaderWidth = m.width;
  if (m.width != previousWidth) invalidateMessageCache(m);

  const int64_t headerLines = std::count(m.cachedHeader.begin(), m.cachedHeader.end(), '\n');
  const int64_t transcriptRows = std::max(m.height - headerLines - kFixedRows, kMinTranscriptRows);
  if (m.ready) {
    m.viewport.SetWidth(size.width);
    m.viewport.SetHeight(static_cast<int>(transcriptRows));
  } else {
    m.viewport = tui::Viewport(size.width, static_cast<int>(transcriptRows));
    m.ready = true;
  }
  refreshTranscript(m);
  m.textarea.SetWidth(size.width - 4);
}

void onAnimationTick(Model& m) {
  if (!m.streaming) return;
  m.typingIndicator->Tick();
  m.streamState->ToggleCursor();
  refreshTranscript(m);
  scrollToBottomUnlessAway(m);
}

// What every message that no handler ended goes through: the input
// component, the transcript view with the auto-follow bookkeeping, then
// one batch of all commands.
tui::Cmd tail(Model& m, const tui::Msg& msg, std::vector<tui::Cmd> cmds) {
  if (!m.streaming && !m.focusViewport) cmds.push_back(m.textarea.Update(msg));
  if (!msg.Is<tui::KeyMsg>()) {
    const bool near = isNearBottom(m);
    cmds.push_back(m.viewport.Update(msg));
    if (m.streaming) {
      const bool nowNear = isNearBottom(m);
      if (near && !nowNear) m.userScrolledAway = true;
      if (nowNear) m.userScrolledAway = false;
    }
  }
  return tui::Batch(std::move(cmds));
}

}  // namespace

Model NewModel(client::Client client, std::string accountName, std::string endpoint,
               std::vector<std::string> enabledCLITools, executor::LocalToolContext localToolCtx) {
  Model m;
  m.textarea.placeholder = "Ask VEXlar AI... (Enter to send, Alt+Enter for newline)";
  m.textarea.char_limit = 4000;
  m.textarea.SetHeight(3);
  m.textarea.keymap.insert_newline =
      tui::KeyBinding{{"alt+enter", "ctrl+j"}, "alt+enter", "newline"};
  (void)m.textarea.Focus();
  m.spinner = tui::Spinner::Dot();
  m.spinner.style = render::spinnerStyle;
  m.executor = std::make_shared<const executor::Executor>(
      executor::NewExecutor(kCommandLimit)
          .WithSecret(config::LoadCredentials().value_or(config::Credentials{}).APIToken));
  m.client = std::make_shared<const client::Client>(std::move(client));
  m.accountName = std::move(accountName);
  m.endpoint = std::move(endpoint);
  m.enabledCLITools = std::move(enabledCLITools);
  m.localToolCtx = std::make_shared<const executor::LocalToolContext>(std::move(localToolCtx));
  return m;
}

tui::Cmd Init(Model& m) {
  return tui::Batch({m.textarea.BlinkCmd(), m.spinner.Tick(), animationTick()});
}

tui::Cmd Update(Model& m, const tui::Msg& msg) {
  if (const auto* tagged = msg.As<turnMsg>()) return handleTurnMsg(m, *tagged);
  if (const auto* failed = msg.As<streamErrorMsg>()) return handleStreamError(m, failed->err);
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
    onAnimationTick(m);
    cmds.push_back(animationTick());
  } else if (const auto* size = msg.As<tui::WindowSizeMsg>()) {
    resize(m, *size);
  } else if (msg.Is<tui::SpinnerTickMsg>()) {
    cmds.push_back(m.spinner.Update(msg));
  } else if (const auto* key = msg.As<tui::KeyMsg>()) {
    if (keyMap(m, *key, cmds)) return tui::Batch(std::move(cmds));
  }
  return tail(m, msg, std::move(cmds));
}

core::Status copyToClipboard(const std::string&) {
  return {};
}

}  // namespace dozurazi::chat
