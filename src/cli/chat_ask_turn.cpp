#include "cli/chat_ask_turn.h"

#include "chat/turn/local_command.h"
#include "cli/cmdline/output.h"
#include "cli/terminal_text.h"
#include "render/markdown.h"

namespace dozurazi::cli {

using chat::TurnNotice;
using client::StreamItem;

core::Status AskTurn::Run(client::EventStream& stream) {
  for (;;) {
    StreamItem item = stream.Next(ctx_);
    switch (item.kind) {
      case StreamItem::Kind::kError:
        // An empty error stands for a closed error side; nothing to report.
        if (item.error.message().empty()) continue;
        return core::Fail(core::Wrap("stream error", item.error));
      case StreamItem::Kind::kEnd:
        return EndedWithoutDone();
      case StreamItem::Kind::kEvent: {
        core::Result<Next> next = Handle(item.event);
        if (!next) return core::Fail(next.error());
        if (*next == Next::kDone) return Finish();
        // Whoever reads our answer has gone: stop the turn without noise.
        if (*next == Next::kOutputClosed) return {};
        continue;
      }
    }
  }
}

core::Result<AskTurn::Next> AskTurn::Handle(const client::Event& event) {
  using client::EventKind;
  switch (event.Kind) {
    case EventKind::kConnected:
      if (auto info = event.ConnectedData()) thread_id_ = info->ThreadID;
      break;
    case EventKind::kToken:
      return OnToken(event);
    case EventKind::kResponse:
      return OnResponse(event);
    case EventKind::kToolStart: {
      auto data = event.ToolStartData();
      Show({TurnNotice::Kind::kServerToolStarted, data ? data->Tool : ""});
      break;
    }
    case EventKind::kToolEnd: {
      auto data = event.ToolEndData();
      Show({TurnNotice::Kind::kServerToolCompleted, data ? data->Tool : ""});
      break;
    }
    case EventKind::kExecuteLocalTool:
      if (auto tool = event.ExecuteLocalToolData()) OnLocalTool(*tool);
      break;
    case EventKind::kError:
      if (auto message = event.ErrorData()) return core::Fail("server error: " + *message);
      break;
    case EventKind::kDone:
      return Next::kDone;
    case EventKind::kToolError:
    case EventKind::kUnknown:
      break;
  }
  return Next::kContinue;
}

AskTurn::Next AskTurn::OnToken(const client::Event& event) {
  auto token = event.TokenData();
  if (!token) return Next::kContinue;
  reply_ += token->Content;
  return Answer(token->Content) ? Next::kContinue : Next::kOutputClosed;
}

AskTurn::Next AskTurn::OnResponse(const client::Event& event) {
  auto response = event.ResponseData();
  if (!response) return Next::kContinue;
  // Our own style sequences are added by the renderer; the service's are
  // neutralised before it sees the text.
  std::string content = ForStream(response->Content, output_.out_tty);
  std::string rendered = render::RenderMarkdown(content, kAskRenderWidth, output_.profile);
  return WriteNow(output_.out, "\n" + rendered + "\n") ? Next::kContinue : Next::kOutputClosed;
}

void AskTurn::OnLocalTool(const client::LocalToolData& tool) {
  Show(chat::LocalCommandStarted(tool));
  executor::Result result = chat::RunLocalCommand(executor_, ctx_, tool);
  Show(chat::LocalCommandFinished(tool, result));
  if (auto warning = chat::PostLocalCommandResult(client_, ctx_, tool.ToolCallID, result)) {
    Show(*warning);
  }
}

core::Status AskTurn::Finish() {
  WriteNow(output_.out, "\n");
  if (!thread_id_.empty()) Notice("\nThread ID: " + ForErr(thread_id_) + "\n");
  return {};
}

core::Status AskTurn::EndedWithoutDone() {
  // A stream closed without `done` gets the whole reply once more, after the
  // streamed copy, with the line end that `done` would have written.
  if (!reply_.empty()) Answer(reply_ + "\n");
  return {};
}

bool AskTurn::Answer(std::string_view service_text) {
  return WriteNow(output_.out, ForStream(service_text, output_.out_tty));
}

void AskTurn::Notice(std::string_view text) {
  WriteNow(output_.err, text);
}

void AskTurn::Show(const TurnNotice& notice) {
  const std::string subject = ForErr(notice.subject);
  const std::string detail = ForErr(notice.detail);
  switch (notice.kind) {
    case TurnNotice::Kind::kServerToolStarted:
      return Notice("\n[Server running " + subject + "...]\n");
    case TurnNotice::Kind::kServerToolCompleted:
    case TurnNotice::Kind::kLocalCommandCompleted:
      return Notice("[" + subject + " completed]\n");
    case TurnNotice::Kind::kLocalCommandStarted:
      return Notice("\n[Executing " + subject + ": " + detail + "]\n");
    case TurnNotice::Kind::kLocalCommandFailed:
      return Notice("[" + subject + " failed: " + detail + "]\n");
    case TurnNotice::Kind::kResultNotPosted:
      return Notice("[Warning: failed to submit tool result: " + detail + "]\n");
  }
}

std::string AskTurn::ForErr(std::string_view service_text) const {
  return ForStream(service_text, output_.err_tty);
}

}  // namespace dozurazi::cli
