#include "chat/screen/stream/stream.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <nlohmann/json.hpp>
#include <utility>

#include "chat/screen/consent/local_command_step.h"
#include "chat/screen/input/submit.h"
#include "chat/screen/stream/thread_recording.h"
#include "chat/screen/view/transcript.h"
#include "chat/turn/local_command.h"
#include "chat/turn/request.h"
#include "core/unicode_text.h"

namespace dozurazi::chat {
namespace {

using client::Event;
using client::StreamItem;

// Items taken from the stream for one Update at most.
constexpr size_t kStreamBatch = 64;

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

void OnConnected(Model& m, const Event& event) {
  auto info = event.ConnectedData();
  if (!info) return;
  m.thread.threadID = info->ThreadID;
  m.thread.threadURL = info->ChatURL;
  m.thread.threadTitle = info->ChatTitle;
  RecordThread(m, *info);
}

void OnToken(Model& m, const Event& event) {
  auto token = event.TokenData();
  std::string text = token ? token->Content : std::string();
  m.turn.streamState.Append(text);
  // No refresh: the animation tick draws the new text, so rendering costs
  // do not grow with the token rate.
  ScrollToBottomUnlessAway(m);
}

// A text member of a tool's input; empty when missing or not a text.
std::string InputText(const nlohmann::json& input, const char* key) {
  if (!input.is_object()) return "";
  auto it = input.find(key);
  return it != input.end() && it->is_string() ? it->get<std::string>() : std::string();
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
    if (std::string text = InputText(*data->Input, "description"); !text.empty()) {
      tool->Description = std::move(text);
    }
    tool->Query = InputText(*data->Input, "query");
  }
  tool->Location = data->Location;
  tool->StartTime = Clock::now();
  // A record still in progress is dropped: it never reaches the turn's list.
  m.turn.currentTool = std::move(tool);
  RefreshAndFollow(m);
}

void OnToolEnd(Model& m, const Event& event) {
  if (!m.turn.currentTool) return;
  auto data = event.ToolEndData();
  m.turn.currentTool->Status = ToolState::kDone;
  m.turn.currentTool->Duration = Clock::now() - m.turn.currentTool->StartTime;
  m.turn.currentTool->Output = data ? data->Output : std::string();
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
  m.turn.currentTool = std::move(tool);
  // The stream is not read while the command runs (or waits for the user's
  // answer); its result resumes it.
  return StartLocalCommand(m, *data);
}

void OnResponse(Model& m, const Event& event) {
  auto response = event.ResponseData();
  m.thread.messages.push_back(Message{MessageRole::kAssistant,
                                      response ? response->Content : std::string(),
                                      std::move(m.turn.currentTurnTools), Clock::now()});
  m.turn.currentTurnTools.clear();
  // The reply as the service sent it replaces what streamed in.
  m.turn.streamState.Reset();
  RefreshAndFollow(m);
}

// The error box ends the transcript; it is brought into view at once, hint
// and lower border included, rather than at the next resize or notice.
void ShowFailure(Model& m) {
  RefreshTranscript(m);
  m.view.viewport.GotoBottom();
}

tui::Cmd OnError(Model& m, const Event& event) {
  // Without a text of its own the turn must still say that it failed: the
  // question would otherwise stand with no reply and no word why.
  auto message = event.ErrorData();
  m.turn.err =
      core::Error(message && !message->empty() ? *message : std::string(kErrorWithoutText));
  KeepPartialReply(m, kReplyFailed);
  tui::Cmd next = LeaveTurn(m, false);
  ShowFailure(m);
  return next;
}

tui::Cmd OnDone(Model& m) {
  // Before the refresh below, which must draw the turn as over.
  m.turn.streaming = false;
  m.turn.currentTool.reset();
  m.turn.streamState.Stop();
  m.turn.typingIndicator.Stop();
  if (!m.turn.streamState.GetContent().empty()) {
    // Moved, not copied: the streamed text becomes the message.
    m.thread.messages.push_back(Message{MessageRole::kAssistant, m.turn.streamState.TakeContent(),
                                        std::move(m.turn.currentTurnTools), Clock::now()});
    m.turn.currentTurnTools.clear();
  }
  // Always, also after a `response`: the streaming area must go from the
  // transcript once the turn is over.
  m.turn.streamState.Reset();
  RefreshAndFollow(m);
  // The turn's drafts of the reply (every tick rendered it anew) are free
  // now; hand their pages back rather than keep the turn's peak for good.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  // Last: a queued message starts the next turn after this reply is stored.
  return LeaveTurn(m, true);
}

// The outcome of a local command goes back to the service in its own task;
// nothing waits for it and a failed post is not shown.
tui::Cmd PostToolResult(const Model& m, const std::string& tool_call_id,
                        const executor::CommandResult& result) {
  return [client = m.session.client, tool_call_id, result]() -> tui::Msg {
    (void)PostLocalCommandResult(*client, core::Context::Background(), tool_call_id, result);
    return {};
  };
}

void RecordToolResult(Model& m, const std::string& tool_call_id,
                      const executor::CommandResult& result) {
  if (!m.turn.currentTool || m.turn.currentTool->ToolCallID != tool_call_id) return;
  if (result.Success()) {
    m.turn.currentTool->Status = ToolState::kDone;
  } else {
    m.turn.currentTool->Status = ToolState::kError;
    m.turn.currentTool->Error = result.Error;
  }
  m.turn.currentTool->Duration = Clock::now() - m.turn.currentTool->StartTime;
  m.turn.currentTool->Output = result.Combined();
  FinishCurrentTool(m);
}

// One item of the current turn's stream.
tui::Cmd HandleStreamItem(Model& m, const tui::Msg& msg) {
  if (const auto* failed = msg.As<streamErrorMsg>()) return HandleStreamError(m, failed->err);
  if (const auto* item = msg.As<streamEventMsg>()) return handleStreamEvent(m, item->event);
  return {};
}

}  // namespace

tui::Cmd sendMessage(Model& m) {
  std::string text(core::TrimSpace(m.view.textarea.Value()));
  if (text.empty()) return {};
  m.thread.messages.push_back(Message{MessageRole::kUser, text, {}, Clock::now()});
  m.view.textarea.Reset();

  m.turn.streaming = true;
  m.turn.sendQueued = false;
  m.turn.streamState.Start();
  m.turn.typingIndicator.Start();
  m.view.userScrolledAway = false;
  m.turn.err.reset();
  m.turn.currentTurnTools.clear();
  // A record left by a failed or cancelled turn would otherwise be drawn
  // among this turn's tools.
  m.turn.currentTool.reset();

  // Dropping the previous handle ends the previous turn's context, so its
  // reader stops if it has not already.
  auto [ctx, cancel] = core::WithCancel(core::Context::Background());
  m.turn.cancelFunc = std::make_shared<core::CancelFunc>(std::move(cancel));
  m.turn.stream.reset();

  client::ChatRequest request =
      NewTurnRequest({text, LocalToolContextOf(m), m.thread.threadID, m.session.entityName});

  return [client = m.session.client, ctx = ctx, request = std::move(request),
          turn = m.turn.cancelFunc]() -> tui::Msg {
    auto opened = client->StreamChat(ctx, request);
    if (!opened) return TurnMsg{turn, streamErrorMsg{opened.error()}};
    return TurnMsg{turn, StreamOpenedMsg{std::shared_ptr<client::EventStream>(std::move(*opened))}};
  };
}

tui::Cmd readNextEvent(const Model& m) {
  if (!m.turn.stream) return {};
  // One subscription reads the stream until its end, the service's `error`,
  // or a local command: the stream is not read while that runs, and its
  // result starts the next subscription. Items already waiting come along
  // with the first, so a burst of tokens costs one Update per batch.
  return tui::Subscribe([stream = m.turn.stream, turn = m.turn.cancelFunc,
                         over = false]() mutable -> tui::Msg {
    if (over) return {};
    auto ends = [](const StreamItem& item) {
      return item.kind != StreamItem::Kind::kEvent || item.event.Kind == client::EventKind::kDone ||
             item.event.Kind == client::EventKind::kError ||
             item.event.Kind == client::EventKind::kExecuteLocalTool;
    };
    // The turn's cancellation reaches the reader, which then reports it or
    // ends the stream, so waiting without a context of our own is bounded.
    StreamItem first = stream->Next(core::Context::Background());
    over = ends(first);
    StreamItemsMsg batch;
    batch.items.push_back(ItemMsg(std::move(first)));
    while (!over && batch.items.size() < kStreamBatch) {
      std::optional<StreamItem> item = stream->TryNext();
      if (!item) break;
      over = ends(*item);
      batch.items.push_back(ItemMsg(std::move(*item)));
    }
    return TurnMsg{turn, std::move(batch)};
  });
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
  return {};  // the turn's subscription reads on
}

tui::Cmd handleToolResult(Model& m, const std::string& tool_call_id,
                          const executor::CommandResult& result) {
  RecordToolResult(m, tool_call_id, result);
  return tui::Batch({PostToolResult(m, tool_call_id, result), readNextEvent(m)});
}

tui::Cmd HandleStreamError(Model& m, const core::Error& err) {
  // A turn that already ended (cancelled by Esc, or failed by the service's
  // `error`) ends its stream this way too; its own outcome stands, and a
  // cancel in particular is no failure to show.
  if (!m.turn.streaming) return {};
  KeepPartialReply(m, kReplyFailed);
  m.turn.err = err;
  tui::Cmd next = LeaveTurn(m, false);
  ShowFailure(m);
  return next;
}

tui::Cmd LeaveTurn(Model& m, bool reply_whole) {
  m.turn.streaming = false;
  m.turn.endedAt = Clock::now();
  m.view.keySinceTurnEnd = false;
  m.view.focusViewport = false;
  // The input's cursor blink stopped with the turn's start; focusing
  // restarts it.
  tui::Cmd focus = m.view.textarea.Focus();
  if (!std::exchange(m.turn.sendQueued, false)) return focus;
  if (!reply_whole) {
    m.view.statusNotice = std::string(kQueuedNotSent);
    return focus;
  }
  return tui::Batch({focus, SubmitInput(m)});
}

void KeepPartialReply(Model& m, std::string_view ending) {
  if (m.turn.currentTool) {
    if (m.turn.currentTool->Status == ToolState::kRunning) {
      m.turn.currentTool->Status =
          ending == kReplyCancelled ? ToolState::kCancelled : ToolState::kError;
      m.turn.currentTool->Duration = Clock::now() - m.turn.currentTool->StartTime;
    }
    FinishCurrentTool(m);
  }
  // A cancel always leaves its muted line, even before the first token; a
  // failure with nothing to keep is told by the error box alone.
  const bool cancelled = ending == kReplyCancelled;
  if (cancelled || !m.turn.streamState.GetContent().empty() || !m.turn.currentTurnTools.empty()) {
    Message reply{MessageRole::kAssistant, m.turn.streamState.TakeContent(),
                  std::move(m.turn.currentTurnTools), Clock::now()};
    reply.Ending = std::string(ending);
    m.thread.messages.push_back(std::move(reply));
  }
  m.turn.currentTurnTools.clear();
  m.turn.streamState.Reset();
  m.turn.typingIndicator.Stop();
}

tui::Cmd HandleTurnMsg(Model& m, const TurnMsg& tagged) {
  const bool current = tagged.turn == m.turn.cancelFunc;
  if (const auto* tool = tagged.msg.As<toolResultMsg>()) {
    if (current && m.turn.streaming) return handleToolResult(m, tool->toolCallID, tool->result);
    // The service may still wait for it; the turn it belonged to is over,
    // so no read follows (the current turn has its own).
    if (current) RecordToolResult(m, tool->toolCallID, tool->result);
    return PostToolResult(m, tool->toolCallID, tool->result);
  }
  if (const auto* question = tagged.msg.As<CommandQuestionMsg>()) {
    return AskAboutCommand(m, *question, current && m.turn.streaming);
  }
  // After Esc nothing of the cancelled turn counts any more: no read
  // follows and no late event restarts its work.
  if (!current || !m.turn.streaming) return {};
  if (const auto* opened = tagged.msg.As<StreamOpenedMsg>()) {
    m.turn.stream = opened->stream;
    return readNextEvent(m);
  }
  if (const auto* batch = tagged.msg.As<StreamItemsMsg>()) {
    std::vector<tui::Cmd> cmds;
    cmds.reserve(batch->items.size());
    for (const tui::Msg& item : batch->items) cmds.push_back(HandleStreamItem(m, item));
    return tui::Batch(std::move(cmds));
  }
  return HandleStreamItem(m, tagged.msg);
}

}  // namespace dozurazi::chat
