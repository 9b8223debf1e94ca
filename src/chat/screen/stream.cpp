#include "chat/screen/stream.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "chat/screen/thread_recording.h"
#include "chat/screen/transcript.h"
#include "chat/turn/local_command.h"
#include "chat/turn/request.h"
#include "core/unicode_text.h"

namespace dozurazi::chat {
namespace {

using client::Event;
using client::StreamItem;

tui::Msg DoneMsg() {
  return streamEventMsg{Event(client::EventKind::kDone)};
}

// The item of a stream as the update loop's message. Both ends of the stream
// (the queue closed, or an empty error standing for a closed error side)
// read as a "done" event, so a turn always ends.
tui::Msg ItemMsg(StreamItem item) {
  switch (item.kind) {
    case StreamItem::Kind::kEvent:
      return streamEventMsg{std::move(item.event)};
    case StreamItem::Kind::kError:
      if (item.error.message().empty()) return DoneMsg();
      return streamErrorMsg{std::move(item.error)};
    case StreamItem::Kind::kEnd:
      break;
  }
  return DoneMsg();
}

void RefreshAndFollow(Model& m) {
  RefreshTranscript(m);
  ScrollToBottomUnlessAway(m);
}

// The end of a turn, by `done` or by the service's `error`: back to typing.
// The input's cursor blink stopped during the turn (the input takes no
// messages then), so focusing restarts it.
tui::Cmd LeaveTurn(Model& m) {
  m.streaming = false;
  m.focusViewport = false;
  return m.textarea.Focus();
}

void OnConnected(Model& m, const Event& event) {
  auto info = event.ConnectedData();
  if (!info) return;
  m.threadID = info->ThreadID;
  m.threadURL = info->ChatURL;
  m.threadTitle = info->ChatTitle;
  RecordThread(m, *info);
}

void OnToken(Model& m, const Event& event) {
  auto token = event.TokenData();
  std::string text = token ? token->Content : std::string();
  m.streamContent.append(text);
  m.streamState.Append(text);
  // No refresh: the animation tick draws the new text, so rendering costs
  // do not grow with the token rate.
  ScrollToBottomUnlessAway(m);
}

void OnToolStart(Model& m, const Event& event) {
  auto data = event.ToolStartData();
  if (!data) return;
  auto tool = std::make_shared<ToolStatus>();
  tool->Tool = data->Tool;
  tool->Status = ToolState::kRunning;
  tool->Description = data->Tool;
  if (!data->Description.empty()) tool->Description = data->Description;
  if (data->Input) {
    tool->Input = *data->Input;
    auto it = data->Input->find("description");
    if (it != data->Input->end() && it->is_string() && !it->get<std::string>().empty()) {
      tool->Description = it->get<std::string>();
    }
  }
  tool->Location = data->Location;
  tool->StartTime = Clock::now();
  // A record still in progress is dropped: it never reaches the turn's list.
  m.currentTool = std::move(tool);
  RefreshAndFollow(m);
}

void OnToolEnd(Model& m, const Event& event) {
  if (!m.currentTool) return;
  auto data = event.ToolEndData();
  m.currentTool->Status = ToolState::kDone;
  m.currentTool->Duration = Clock::now() - m.currentTool->StartTime;
  m.currentTool->Output = data ? data->Output : std::string();
  FinishCurrentTool(m);
  RefreshAndFollow(m);
}

tui::Cmd OnExecuteLocalTool(Model& m, const Event& event) {
  auto data = event.ExecuteLocalToolData();
  if (!data) return readNextEvent(m);
  auto tool = std::make_shared<ToolStatus>();
  tool->Tool = data->ToolType;
  tool->Command = data->Command;
  tool->Description = data->Description.empty() ? data->Command : data->Description;
  tool->Status = ToolState::kRunning;
  tool->ToolCallID = data->ToolCallID;
  tool->Location = "cli";
  tool->StartTime = Clock::now();
  m.currentTool = std::move(tool);
  // The stream is not read while the command runs; its result resumes it.
  // The command has no deadline of its own beyond the executor's limit, so
  // cancelling the turn does not stop it.
  // Leaving the chat ends it, though (LocalCommands).
  return [executor = m.executor, commands = m.localCommands, turn = m.cancelFunc,
          local = *data]() -> tui::Msg {
    LocalCommands::Running running(*commands);
    executor::CommandResult result = RunLocalCommand(*executor, commands->context(), local);
    return TurnMsg{turn, toolResultMsg{local.ToolCallID, std::move(result)}};
  };
}

void OnResponse(Model& m, const Event& event) {
  auto response = event.ResponseData();
  m.messages.push_back(Message{MessageRole::kAssistant,
                               response ? response->Content : std::string(),
                               std::move(m.currentTurnTools), Clock::now()});
  m.currentTurnTools.clear();
  std::string().swap(m.streamContent);  // the text and its room
  m.streamState.Stop();
  RefreshAndFollow(m);
}

// The error box ends the transcript; it is brought into view at once, hint
// and lower border included, rather than at the next resize or notice.
void ShowFailure(Model& m) {
  RefreshTranscript(m);
  m.viewport.GotoBottom();
}

tui::Cmd OnError(Model& m, const Event& event) {
  if (auto message = event.ErrorData()) m.err = core::Error(*message);
  KeepPartialReply(m, kReplyFailed);
  tui::Cmd focus = LeaveTurn(m);
  ShowFailure(m);
  return focus;
}

tui::Cmd OnDone(Model& m) {
  tui::Cmd focus = LeaveTurn(m);
  m.currentTool.reset();
  m.streamState.Stop();
  m.typingIndicator.Stop();
  if (!m.streamContent.empty()) {
    // Moved, not copied: the buffer becomes the message and leaves nothing.
    m.messages.push_back(Message{MessageRole::kAssistant, std::move(m.streamContent),
                                 std::move(m.currentTurnTools), Clock::now()});
    m.currentTurnTools.clear();
  }
  std::string().swap(m.streamContent);
  // Always, also after a `response`: the streaming area must go from the
  // transcript once the turn is over.
  m.streamState.Reset();
  RefreshAndFollow(m);
  // The turn's drafts of the reply (every tick rendered it anew) are free
  // now; hand their pages back rather than keep the turn's peak for good.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  return focus;
}

// The outcome of a local command goes back to the service in its own task;
// nothing waits for it and a failed post is not shown.
tui::Cmd PostToolResult(const Model& m, const std::string& tool_call_id,
                        const executor::CommandResult& result) {
  return [client = m.client, tool_call_id, result]() -> tui::Msg {
    (void)PostLocalCommandResult(*client, core::Context::Background(), tool_call_id, result);
    return {};
  };
}

void RecordToolResult(Model& m, const std::string& tool_call_id,
                      const executor::CommandResult& result) {
  if (!m.currentTool || m.currentTool->ToolCallID != tool_call_id) return;
  if (result.Success()) {
    m.currentTool->Status = ToolState::kDone;
  } else {
    m.currentTool->Status = ToolState::kError;
    m.currentTool->Error = result.Error;
  }
  m.currentTool->Duration = Clock::now() - m.currentTool->StartTime;
  m.currentTool->Output = result.Combined();
  FinishCurrentTool(m);
}

}  // namespace

tui::Cmd sendMessage(Model& m) {
  std::string text(core::TrimSpace(m.textarea.Value()));
  if (text.empty()) return {};
  m.messages.push_back(Message{MessageRole::kUser, text, {}, Clock::now()});
  m.textarea.Reset();

  m.streaming = true;
  m.streamContent.clear();
  m.streamState.Start();
  m.typingIndicator.Start();
  m.userScrolledAway = false;
  m.err.reset();
  m.currentTurnTools.clear();
  // A record left by a failed or cancelled turn would otherwise be drawn
  // among this turn's tools.
  m.currentTool.reset();

  // Dropping the previous handle ends the previous turn's context, so its
  // reader stops if it has not already.
  auto [ctx, cancel] = core::WithCancel(core::Context::Background());
  m.cancelFunc = std::make_shared<core::CancelFunc>(std::move(cancel));
  m.stream.reset();

  client::ChatRequest request =
      NewTurnRequest({text, LocalToolContextOf(m), m.threadID, m.entityName});

  return [client = m.client, ctx = ctx, request = std::move(request),
          turn = m.cancelFunc]() -> tui::Msg {
    auto opened = client->StreamChat(ctx, request);
    if (!opened) return TurnMsg{turn, streamErrorMsg{opened.error()}};
    return TurnMsg{turn, StreamOpenedMsg{std::shared_ptr<client::EventStream>(std::move(*opened))}};
  };
}

tui::Cmd readNextEvent(const Model& m) {
  if (!m.stream) return {};
  return [stream = m.stream, turn = m.cancelFunc]() -> tui::Msg {
    // The turn's cancellation reaches the reader, which then reports it or
    // ends the stream, so waiting without a context of our own is bounded.
    return TurnMsg{turn, ItemMsg(stream->Next(core::Context::Background()))};
  };
}

tui::Cmd handleStreamEvent(Model& m, const Event& event) {
  using client::EventKind;
  switch (event.Kind) {
    case EventKind::kConnected:
      OnConnected(m, event);
      break;
    case EventKind::kToken:
      OnToken(m, event);
      break;
    case EventKind::kToolStart:
      OnToolStart(m, event);
      break;
    case EventKind::kToolEnd:
      OnToolEnd(m, event);
      break;
    case EventKind::kExecuteLocalTool:
      return OnExecuteLocalTool(m, event);
    case EventKind::kResponse:
      OnResponse(m, event);
      break;
    case EventKind::kError:
      return OnError(m, event);
    case EventKind::kDone:
      return OnDone(m);
    case EventKind::kToolError:
    case EventKind::kUnknown:
      break;
  }
  return readNextEvent(m);
}

tui::Cmd handleToolResult(Model& m, const std::string& tool_call_id,
                          const executor::CommandResult& result) {
  RecordToolResult(m, tool_call_id, result);
  return tui::Batch({PostToolResult(m, tool_call_id, result), readNextEvent(m)});
}

tui::Cmd HandleStreamError(Model& m, const core::Error& err) {
  if (m.streaming) KeepPartialReply(m, kReplyFailed);
  m.streaming = false;
  m.err = err;
  ShowFailure(m);
  return m.textarea.Focus();
}

void KeepPartialReply(Model& m, std::string_view ending) {
  if (m.currentTool) {
    if (m.currentTool->Status == ToolState::kRunning) {
      m.currentTool->Status = ending == kReplyCancelled ? ToolState::kCancelled : ToolState::kError;
      m.currentTool->Duration = Clock::now() - m.currentTool->StartTime;
    }
    FinishCurrentTool(m);
  }
  if (!m.streamContent.empty() || !m.currentTurnTools.empty()) {
    Message reply{MessageRole::kAssistant, std::move(m.streamContent),
                  std::move(m.currentTurnTools), Clock::now()};
    reply.Ending = std::string(ending);
    m.messages.push_back(std::move(reply));
  }
  m.currentTurnTools.clear();
  std::string().swap(m.streamContent);
  m.streamState.Reset();
  m.typingIndicator.Stop();
}

tui::Cmd HandleTurnMsg(Model& m, const TurnMsg& tagged) {
  const bool current = tagged.turn == m.cancelFunc;
  if (const auto* tool = tagged.msg.As<toolResultMsg>()) {
    if (current && m.streaming) return handleToolResult(m, tool->toolCallID, tool->result);
    // The service may still wait for it; the turn it belonged to is over,
    // so no read follows (the current turn has its own).
    if (current) RecordToolResult(m, tool->toolCallID, tool->result);
    return PostToolResult(m, tool->toolCallID, tool->result);
  }
  if (!current) return {};
  if (const auto* opened = tagged.msg.As<StreamOpenedMsg>()) {
    m.stream = opened->stream;
    return readNextEvent(m);
  }
  if (const auto* failed = tagged.msg.As<streamErrorMsg>())
    return HandleStreamError(m, failed->err);
  if (const auto* item = tagged.msg.As<streamEventMsg>()) {
    // After Esc only the end of the stream still counts: nothing is read
    // further and no event may restart the finished turn's work.
    if (!m.streaming && item->event.Kind != client::EventKind::kDone) return {};
    return handleStreamEvent(m, item->event);
  }
  return {};
}

}  // namespace dozurazi::chat
