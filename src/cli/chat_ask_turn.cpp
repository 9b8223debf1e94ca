#include "cli/chat_ask_turn.h"

#include "cli/output.h"
#include "cli/terminal_text.h"
#include "render/markdown.h"

namespace dozurazi::cli {

using client::StreamItem;

core::Status AskTurn::Run(client::EventStream& stream) {
  for (;;) {
    StreamItem item = stream.Next(ctx_);
    switch (item.kind) {
      case StreamItem::Kind::kError:
        // An empty error stands for a closed error side; nothing to report.
        if (item.error.message().empty()) continue;
        return core::Fail(Failed(core::Wrap("stream error", item.error)));
      case StreamItem::Kind::kEnd:
        return EndedWithoutDone();
      case StreamItem::Kind::kEvent: {
        core::Result<Next> next = Handle(item.event);
        if (!next) return core::Fail(Failed(next.error()));
        if (*next == Next::kDone) return Finish();
        // Whoever reads our answer has gone: stop the turn without noise.
        if (*next == Next::kOutputClosed) return {};
        continue;
      }
    }
  }
}

core::Result<AskTurn::Next> AskTurn::Handle(const client::Event& event) {
  const std::string& kind = event.Type;
  if (kind == client::kEventConnected) {
    if (auto info = event.ConnectedData()) thread_id_ = info->ThreadID;
  } else if (kind == client::kEventToken) {
    return OnToken(event);
  } else if (kind == client::kEventResponse) {
    return OnResponse(event);
  } else if (kind == client::kEventToolStart) {
    auto data = event.ToolStartData();
    Notice("\n[Server running " + ForErr(data ? data->Tool : "") + "...]\n");
  } else if (kind == client::kEventToolEnd) {
    auto data = event.ToolEndData();
    Notice("[" + ForErr(data ? data->Tool : "") + " completed]\n");
  } else if (kind == client::kEventExecuteLocalTool) {
    if (auto tool = event.ExecuteLocalToolData()) OnLocalTool(*tool);
  } else if (kind == client::kEventError) {
    if (auto message = event.ErrorData()) return core::Fail("server error: " + *message);
  } else if (kind == client::kEventDone) {
    return Next::kDone;
  }
  return Next::kContinue;
}

AskTurn::Next AskTurn::OnToken(const client::Event& event) {
  auto token = event.TokenData();
  if (!token) return Next::kContinue;
  reply_.Append(token->Content);
  return Answer(token->Content) ? Next::kContinue : Next::kOutputClosed;
}

AskTurn::Next AskTurn::OnResponse(const client::Event& event) {
  auto response = event.ResponseData();
  if (!response) return Next::kContinue;
  // Our own style sequences are added by the renderer; the service's are
  // neutralised before it sees the text.
  std::string content = ForStream(response->Content, output_.out_tty);
  std::string rendered = render::RenderMarkdown(content, kAskRenderWidth, output_.profile);
  line_open_ = false;
  return WriteStyledNow(output_.out, "\n" + rendered + "\n") ? Next::kContinue
                                                             : Next::kOutputClosed;
}

void AskTurn::OnLocalTool(const client::LocalToolData& tool) {
  const std::string shown_type = ForErr(tool.ToolType.empty() ? "bash" : tool.ToolType);
  Notice("\n[Executing " + shown_type + ": " + ForErr(tool.Command) + "]\n");
  executor::Result result = executor_.ExecuteCommand(ctx_, tool.Command, tool.ToolType);
  if (!result.Success()) {
    Notice("[" + shown_type + " failed: " + ForErr(result.Error) + "]\n");
  } else {
    Notice("[" + shown_type + " completed]\n");
  }
  client::ToolResultRequest request = client::NewToolResultRequest(
      tool.ToolCallID, result.Combined(), result.ExitCode, result.Error);
  if (core::Status posted = client_.SubmitToolResult(ctx_, request); !posted) {
    Notice("[Warning: failed to submit tool result: " + ForErr(posted.error().message()) + "]\n");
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
  if (!reply_.Text().empty()) Answer(reply_.Text() + "\n");
  if (reply_.Cut()) {
    Notice("[warning: repeated reply truncated to " + std::to_string(reply_.Limit()) + " bytes]\n");
  }
  return {};
}

core::Error AskTurn::Failed(core::Error error) {
  // The command tree prints the error on stderr; on the terminal that shows
  // the answer too, it starts on a line of its own.
  if (line_open_ && output_.out_tty && output_.err_tty) WriteNow(output_.out, "\n");
  return error;
}

bool AskTurn::Answer(std::string_view service_text) {
  std::string shown = answer_text_.Next(service_text);
  Track(shown);
  return WriteNow(output_.out, shown);
}

void AskTurn::Notice(std::string_view text) {
  Track(text);
  WriteNow(output_.err, text);
}

void AskTurn::Track(std::string_view written) {
  if (!written.empty()) line_open_ = written.back() != '\n';
}

std::string AskTurn::ForErr(std::string_view service_text) const {
  return ForStream(service_text, output_.err_tty);
}

}  // namespace dozurazi::cli
