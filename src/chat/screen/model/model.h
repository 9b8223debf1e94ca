#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/consent/pending_command.h"
#include "chat/screen/input/history.h"
#include "chat/screen/model/local_commands.h"
#include "chat/screen/model/tool_state.h"
#include "chat/screen/stream/streaming.h"
#include "chat/turn/thread_recorder.h"
#include "client/client.h"
#include "client/event.h"
#include "client/event_stream.h"
#include "config/credentials.h"
#include "core/context.h"
#include "core/error.h"
#include "executor/executor.h"
#include "render/color_profile.h"
#include "tool_context/tool_context.h"
#include "tui/widgets/shared_text.h"
#include "tui/widgets/spinner.h"
#include "tui/widgets/textarea.h"
#include "tui/widgets/viewport.h"

namespace dozurazi::chat {

// The program version and commit the header shows.
struct VersionInfo {
  std::string version = "dev";
  std::string commit = "unknown";
};

// One tool activity shown in the transcript.
struct ToolStatus {
  std::string Tool{};                      // the server's tool name, or the local tool type
  ToolState Status = ToolState::kUnknown;  // kRunning, then kDone, kError or kCancelled
  std::string ToolCallID{};                // empty for server-side tools
  std::string Error{};
  std::string Description{};
  std::string Location{};  // "cli" for commands run here
  Clock::time_point StartTime{};
  Clock::duration Duration{};
  std::string Command{};  // empty for server-side tools
  std::string Output{};
  // The text of the tool input's "query" (a server tool's search), shown
  // under its line when it ends; empty when it had none.
  std::string Query{};
  // The text of a kUnknown status as it came, shown in its place.
  std::string UnknownStatus{};

  // Sets the status from its text, the one way text becomes a ToolState.
  void SetStatus(std::string_view text) {
    Status = ParseToolState(text);
    UnknownStatus = Status == ToolState::kUnknown ? std::string(text) : std::string();
  }
  // The status as text: a known state's name, or an unknown one as it came.
  std::string_view StatusText() const {
    return Status == ToolState::kUnknown ? std::string_view(UnknownStatus) : ToolStateName(Status);
  }
};

inline constexpr std::string_view kReplyCancelled = "cancelled";
inline constexpr std::string_view kReplyFailed = "failed";

using ToolStatusPtr = std::shared_ptr<ToolStatus>;

// Who wrote a transcript entry.
enum class MessageRole { kUser, kAssistant };

// One transcript entry. Notices of the chat itself are kAssistant entries.
struct Message {
  MessageRole Role = MessageRole::kAssistant;
  std::string Content{};  // Markdown for the assistant
  std::vector<ToolStatusPtr> Tools{};
  Clock::time_point Timestamp{};
  // How a reply that did not finish ended: kReplyCancelled or kReplyFailed;
  // empty for a whole reply. Drawn under it, never part of the Content.
  std::string Ending{};
  // The program's own notices (help, login usage) are drawn by this instead
  // of the Markdown renderer, which neutralises the style sequences that
  // service text must not carry but our notices do. Content keeps the plain
  // text for copying.
  std::string (*drawNotice)(render::ColorProfile) = nullptr;
  // Render cache; it counts only at renderedWidth.
  // Shared with the transcript view, which shows it without a copy.
  tui::SharedText rendered{};
  int64_t renderedWidth = 0;
  // Line feeds in `rendered`, and the line each of the Tools starts on.
  int64_t renderedLines = 0;
  std::vector<int64_t> toolOffsets{};
  // A notice of the chat itself (help, a confirmation), not a reply of the
  // service: copying passes over it.
  bool notice = false;
};

// The turn in progress, or the last one: what streams in, the tools it ran
// and how it ended. A turn that ended leaves its outcome (err, endedAt).
struct TurnState {
  bool streaming = false;
  // The reply while it streams in: the one copy of its text.
  StreamingState streamState{};
  TypingIndicator typingIndicator = NewTypingIndicator();
  ToolStatusPtr currentTool{};
  std::vector<ToolStatusPtr> currentTurnTools{};
  std::optional<core::Error> err{};

  // The current stream. Events and errors arrive in stream order on one
  // queue, so this one handle serves both.
  std::shared_ptr<client::EventStream> stream{};
  // Cancels the current stream; replaced when a message is sent, never cleared.
  std::shared_ptr<core::CancelFunc> cancelFunc{};
  // When the last turn ended (any way); Esc just after it does not leave.
  Clock::time_point endedAt{};
  // Enter was pressed during the turn: the input is sent when it ends well.
  bool sendQueued = false;
  // A local command waiting in the confirmation row (`local_commands: ask`).
  std::optional<PendingCommand> pendingCommand{};
};

// Who and where the chat talks to, and what a background command captures
// (the client, the executor, the running local commands) by shared_ptr, so a
// command started before a change still reaches the same instance.
struct SessionState {
  std::shared_ptr<const client::Client> client{};
  std::shared_ptr<const executor::Executor> executor{};
  // Ended, and waited for, when the chat ends.
  std::shared_ptr<LocalCommands> localCommands = std::make_shared<LocalCommands>();
  std::string accountName{};
  std::string endpoint{};
  std::vector<std::string> enabledCLITools{};
  // What the request tells the service about this machine; none until the
  // chat is set up.
  std::optional<tool_context::LocalToolContext> localToolCtx{};
  // "chat start --entity": sent with every request of the chat; empty for none.
  std::string entityName{};
  ThreadRecorder threadRecorder{};
  // Whether the service's commands run, are asked about or are refused.
  CommandConsent consent{};
  VersionInfo version{};
  // The stored token is being checked in the background; the status bar
  // says so until the answer comes.
  bool checkingLogin = false;
};

// The conversation: the service's thread and the transcript shown here.
struct ThreadState {
  std::string threadID{};
  std::string threadURL{};
  std::string threadTitle{};
  std::vector<Message> messages{};
};

// A local command's whole output, opened from its tool line over the
// transcript; closed again with Esc or q.
struct OutputView {
  bool open = false;
  std::string title{};
  std::string text{};  // wrapped anew for each width
  tui::Viewport viewport{};
};

// What the screen shows and how the user moves in it.
struct ViewState {
  tui::Viewport viewport{};  // 0x0 until the first window size
  tui::TextArea textarea{};
  tui::Spinner spinner = tui::Spinner::Dot();
  CommandHistory cmdHistory{};
  bool ready = false;
  bool quitting = false;
  bool focusViewport = false;
  bool userScrolledAway = false;
  int64_t width = 0;
  int64_t height = 0;
  std::string cachedHeader{};
  int64_t cachedHeaderWidth = 0;
  // A short notice in the status bar until the next key.
  std::string statusNotice{};
  // The first Esc of a leave that needs two; the second must follow within
  // a second.
  std::optional<Clock::time_point> escPressedAt{};
  // A key other than Esc came since the last turn ended: an Esc now is no
  // late try at cancelling that turn.
  bool keySinceTurnEnd = false;
  // Counts the copies, so a clipboard answer only confirms its own copy.
  int copySerial = 0;
  // Where each message starts in the transcript text, and which tool each
  // tool line draws, as of the last refresh: a resize keeps the reader's
  // place by them, and the output key finds the tool in view.
  std::vector<int64_t> messageLines{};
  std::vector<std::pair<int64_t, ToolStatusPtr>> toolLines{};
  OutputView output{};
  // Where the screen goes, for what must reach the terminal itself (the
  // clipboard sequence); -1 when there is no terminal.
  int terminalFd = -1;
  // How everything is drawn: the profile of the terminal the chat draws on,
  // chosen by its front end; plain until then.
  render::ColorProfile profile = render::ColorProfile::kNone;
};

// The whole state of one chat, updated in place by the update loop.
struct Model {
  TurnState turn{};
  SessionState session{};
  ThreadState thread{};
  ViewState view{};
};

// The local tool context to send and show, or null before the chat is set up.
inline const tool_context::LocalToolContext* LocalToolContextOf(const Model& m) {
  return m.session.localToolCtx ? &*m.session.localToolCtx : nullptr;
}

// A finished tool activity moves into the turn's list as a copy, so a later
// currentTool never reaches what is already listed; currentTool is cleared.
inline void FinishCurrentTool(Model& m) {
  if (!m.turn.currentTool) return;
  m.turn.currentTurnTools.push_back(std::make_shared<ToolStatus>(*m.turn.currentTool));
  m.turn.currentTool.reset();
}

// Messages for Update besides the runtime's own.
struct streamEventMsg {
  client::Event event;
};

struct streamErrorMsg {
  core::Error err;
};

struct toolResultMsg {
  std::string toolCallID;
  executor::CommandResult result;
};

// Exactly one of the two is set.
struct loginValidatedMsg {
  std::optional<config::Credentials> creds;
  std::optional<core::Error> err;
};

struct animationTickMsg {
  Clock::time_point time;
};

// What this machine's clipboard tool made of a copy (`serial` names it).
struct ClipboardCopiedMsg {
  int serial = 0;
  bool ok = false;
  size_t characters = 0;
};

// The stored token as the service judged it at start: the tools the
// account enables, or none when the check failed (a failure is silent).
struct LoginCheckedMsg {
  std::vector<std::string> enabledCLITools;
};

}  // namespace dozurazi::chat
