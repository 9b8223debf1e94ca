#include "chat/screen/input/key_map.h"

#include <chrono>
#include <string>
#include <string_view>

#include "chat/screen/consent/local_command_step.h"
#include "chat/screen/input/copy.h"
#include "chat/screen/input/submit.h"
#include "chat/screen/stream/stream.h"
#include "chat/screen/view/output_view.h"
#include "chat/screen/view/transcript.h"
#include "core/unicode_text.h"

namespace dozurazi::chat {
namespace {

using namespace std::chrono_literals;

// The second Esc of a leave must follow the first within this, and Esc this
// soon after a turn ended is taken for one more try at cancelling.
constexpr auto kSecondEscWindow = 1s;
// The wheel scrolls the transcript in every mode, during a turn too, and
// never reaches the input: the draft and the history walk stay as they are.
constexpr int kWheelLines = 3;

bool IsRune(const tui::Key& key, std::string_view text) {
  return key.type == tui::KeyType::kRunes && !key.alt && !key.ctrl && key.runes == text;
}

// What streamed so far stays, marked as cancelled, and the screen is redrawn
// at once: the running tool line, the dots and the cursor must not stay
// frozen. Returns the input's cursor blink.
tui::Cmd CancelTurn(Model& m) {
  if (!m.turn.cancelFunc) return {};
  (*m.turn.cancelFunc)();
  m.turn.streamState.Stop();
  KeepPartialReply(m, kReplyCancelled);
  tui::Cmd next = LeaveTurn(m, false);
  RefreshTranscript(m);
  m.view.viewport.GotoBottom();
  return next;
}

tui::Cmd FocusInput(Model& m) {
  m.view.focusViewport = false;
  return m.view.textarea.Focus();
}

// Keys in transcript focus; every key is consumed.
tui::Cmd TranscriptKey(Model& m, const tui::Key& key) {
  const std::string name = key.String();
  tui::Viewport& view = m.view.viewport;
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
  } else if (IsRune(key, "o")) {
    OpenToolOutput(m);
  }
  return {};
}

bool OneLineInput(const Model& m) {
  return m.view.textarea.Focused() && m.view.textarea.Value().find('\n') == std::string::npos;
}

// Esc on the input with no turn running. It leaves at once only when
// nothing would be lost by it: with a draft in the input, or within a second
// of a turn's end with no other key since (an Esc meant to cancel that came
// late), a second Esc within a second is needed.
tui::Cmd EscToLeave(Model& m) {
  const auto now = Clock::now();
  const bool second = m.view.escPressedAt && now - *m.view.escPressedAt < kSecondEscWindow;
  const bool late_cancel = !m.view.keySinceTurnEnd && now - m.turn.endedAt < kSecondEscWindow;
  const bool careful = !m.view.textarea.Value().empty() || late_cancel;
  if (second || !careful) return Quit(m);
  m.view.escPressedAt = now;
  m.view.statusNotice = "Press Esc again to leave";
  return {};
}

// Enter during a turn: the input is sent once the reply has ended.
void QueueSend(Model& m) {
  if (core::TrimSpace(m.view.textarea.Value()).empty()) return;
  m.turn.sendQueued = true;
}

// Keys on the input, idle or during a turn. Sets `consumed` to false for
// keys that go on to the input component.
tui::Cmd InputKey(Model& m, const tui::Key& key, bool& consumed) {
  const std::string name = key.String();
  consumed = true;
  const bool turn = m.turn.streaming;
  if (name == "esc") return turn ? CancelTurn(m) : EscToLeave(m);
  if (name == "tab") {
    // Scroll mode is for an idle chat; the wheel scrolls during a turn.
    if (turn) return {};
    m.view.focusViewport = true;
    m.view.textarea.Blur();
    return {};
  }
  if (name == "enter") {
    if (turn) {
      QueueSend(m);
      return {};
    }
    return SubmitInput(m);
  }
  if (name == "ctrl+d" && m.view.textarea.Value().empty()) {
    if (turn && m.turn.cancelFunc) (*m.turn.cancelFunc)();
    return Quit(m);
  }
  if (name == "ctrl+u") {
    m.view.textarea.Reset();
    m.view.cmdHistory.Reset();
    m.turn.sendQueued = false;
    return {};
  }
  if (name == "up" && OneLineInput(m)) {
    m.view.cmdHistory.SetCurrent(m.view.textarea.Value());
    auto [text, found] = m.view.cmdHistory.Previous();
    if (found) {
      m.view.textarea.SetValue(text);
      return {};
    }
  } else if (name == "down" && OneLineInput(m)) {
    // Only a walk through the history has somewhere to go; without one the
    // draft stays as it is.
    if (m.view.cmdHistory.IsNavigating() && !m.view.cmdHistory.Entries().empty()) {
      m.view.textarea.SetValue(m.view.cmdHistory.Next().first);
    }
    return {};
  }
  consumed = false;
  return {};
}

void Wheel(Model& m, const tui::Key& key) {
  tui::Viewport& view = m.view.output.open ? m.view.output.viewport : m.view.viewport;
  const bool near = isNearBottom(m);
  if (key.type == tui::KeyType::kWheelUp) {
    view.LineUp(kWheelLines);
  } else {
    view.LineDown(kWheelLines);
  }
  NoteScroll(m, near);
}

}  // namespace

tui::Cmd Quit(Model& m) {
  m.view.quitting = true;
  m.session.localCommands->Cancel();
  return tui::Quit();
}

bool KeyMap(Model& m, const tui::Key& key, std::vector<tui::Cmd>& cmds) {
  m.view.statusNotice.clear();
  const std::string name = key.String();
  if (name != "esc") {
    m.view.escPressedAt.reset();
    m.view.keySinceTurnEnd = true;
  }
  if (key.type == tui::KeyType::kWheelUp || key.type == tui::KeyType::kWheelDown) {
    Wheel(m, key);
    return true;
  }
  if (name == "ctrl+c") {
    if (m.turn.streaming && m.turn.cancelFunc) (*m.turn.cancelFunc)();
    cmds.push_back(Quit(m));
    return true;
  }
  if (m.turn.pendingCommand) {
    cmds.push_back(ConfirmationKey(m, key));
    return true;
  }
  if (m.view.output.open) {
    OutputViewKey(m, key);
    return true;
  }
  if (m.view.focusViewport) {
    cmds.push_back(TranscriptKey(m, key));
    return true;
  }
  bool consumed = true;
  cmds.push_back(InputKey(m, key, consumed));
  return consumed;
}

}  // namespace dozurazi::chat
