#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/history.h"
#include "chat/screen/local_commands.h"
#include "chat/screen/streaming.h"
#include "chat/screen/tool_state.h"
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
  nlohmann::json Input = nlohmann::json::object();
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
};

// The whole state of one chat, updated in place by the update loop. What a
// background command captures (the client, the executor, the running local
// commands, the stream and its cancel function) is held by shared_ptr, so a
// command started before a copy still reaches the same instance; the rest
// are plain members.
struct Model {
  tui::Viewport viewport{};  // 0x0 until the first window size
  tui::TextArea textarea{};
  tui::Spinner spinner = tui::Spinner::Dot();
  TypingIndicator typingIndicator = NewTypingIndicator();
  CommandHistory cmdHistory{};

  std::vector<Message> messages{};
  ToolStatusPtr currentTool{};
  std::vector<ToolStatusPtr> currentTurnTools{};

  bool streaming = false;
  std::string streamContent{};
  StreamingState streamState{};

  std::optional<core::Error> err{};
  bool ready = false;
  bool quitting = false;
  bool focusViewport = false;
  bool userScrolledAway = false;
  int64_t width = 0;
  int64_t height = 0;

  std::shared_ptr<const client::Client> client{};
  std::shared_ptr<const executor::Executor> executor{};
  // Ended, and waited for, when the chat ends.
  std::shared_ptr<LocalCommands> localCommands = std::make_shared<LocalCommands>();

  std::string threadID{};
  std::string threadURL{};
  std::string threadTitle{};
  // "chat start --entity": sent with every request of the chat; empty for none.
  std::string entityName{};
  ThreadRecorder threadRecorder{};
  std::string accountName{};
  std::string endpoint{};
  std::vector<std::string> enabledCLITools{};
  // What the request tells the service about this machine; none until the
  // chat is set up.
  std::optional<tool_context::LocalToolContext> localToolCtx{};

  // The current stream. Events and errors arrive in stream order on one
  // queue, so this one handle serves both.
  std::shared_ptr<client::EventStream> stream{};
  // Cancels the current stream; replaced when a message is sent, never cleared.
  std::shared_ptr<core::CancelFunc> cancelFunc{};

  std::string cachedHeader{};
  int64_t cachedHeaderWidth = 0;

  // Where the screen goes, for what must reach the terminal itself (the
  // clipboard sequence); -1 when there is no terminal.
  int terminalFd = -1;
  // A short confirmation shown in the status bar until the next key.
  std::string statusNotice{};
  // How everything is drawn: the profile of the terminal the chat draws on,
  // chosen by its front end; plain until then.
  render::ColorProfile profile = render::ColorProfile::kNone;
  VersionInfo version{};
};

// The local tool context to send and show, or null before the chat is set up.
inline const tool_context::LocalToolContext* LocalToolContextOf(const Model& m) {
  return m.localToolCtx ? &*m.localToolCtx : nullptr;
}

// A finished tool activity moves into the turn's list as a copy, so a later
// currentTool never reaches what is already listed; currentTool is cleared.
inline void FinishCurrentTool(Model& m) {
  if (!m.currentTool) return;
  m.currentTurnTools.push_back(std::make_shared<ToolStatus>(*m.currentTool));
  m.currentTool.reset();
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

}  // namespace dozurazi::chat
