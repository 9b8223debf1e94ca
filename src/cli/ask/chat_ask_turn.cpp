#include "cli/ask/chat_ask_turn.h"

#include <chrono>

#include "chat/turn/local_command.h"
#include "cli/ask/ask_json.h"
#include "cli/ask/terminal_text.h"
#include "cli/cmdline/output.h"
#include "render/markdown.h"

namespace dozurazi::cli {

using chat::TurnNotice;
using client::StreamItem;

core::Status AskTurn::Run(client::EventStream& stream) {
  // An item taken while gathering tokens, handled before waiting for more.
  std::optional<StreamItem> held;
  for (;;) {
    StreamItem item = held ? std::move(*held) : stream.Next(ctx_);
    held.reset();
    // `connected` writes nothing; anything else may, the end and errors too.
    bool silent =
        item.kind == StreamItem::Kind::kEvent && item.event.Kind == client::EventKind::kConnected;
    if (!silent && output_.spinner != nullptr) output_.spinner->Stop();
    switch (item.kind) {
      case StreamItem::Kind::kError:
        // An empty error stands for a closed error side; nothing to report.
        if (item.error.message().empty()) continue;
        return core::Fail(Failed(core::Wrap("stream error", item.error)));
      case StreamItem::Kind::kEnd:
        return EndedWithoutDone();
      case StreamItem::Kind::kEvent: {
        if (item.event.Kind == client::EventKind::kToken) {
          if (OnTokens(item.event, stream, held) == Next::kOutputClosed) return {};
          continue;
        }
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
  using client::EventKind;
  switch (event.Kind) {
    case EventKind::kConnected:
      OnConnected(event);
      break;
    case EventKind::kToken:  // written in runs by OnTokens before Handle is reached
      break;
    case EventKind::kResponse:
      return OnResponse(event);
    case EventKind::kToolStart: {
      auto data = event.ToolStartData();
      Show({TurnNotice::Kind::kServerToolStarted, data ? data->Tool : ""});
      if (output_.json && !WriteJson(JsonToolLine(data ? data->Tool : "", "started"))) {
        return Next::kOutputClosed;
      }
      break;
    }
    case EventKind::kToolEnd: {
      auto data = event.ToolEndData();
      Show({TurnNotice::Kind::kServerToolCompleted, data ? data->Tool : ""});
      if (output_.json &&
          !WriteJson(JsonToolLine(data ? data->Tool : "",
                                  !data || data->Success ? "completed" : "failed"))) {
        return Next::kOutputClosed;
      }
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

AskTurn::Next AskTurn::OnTokens(const client::Event& first, client::EventStream& stream,
                                std::optional<StreamItem>& held) {
  // One write for this token and every token already waiting behind it: a
  // write per token costs more than the rest of the turn. Nothing waits for
  // tokens not yet here, and any other item ends the run of tokens, so the
  // output and its order are exactly those of a write per token.
  pending_.clear();
  AppendToken(first);
  while (pending_.size() < kTokenWriteBytes) {
    // Read where it waits: a token is used once, so it need not be moved.
    StreamItem* more = stream.TryNextInPlace();
    if (more == nullptr) break;
    if (more->kind != StreamItem::Kind::kEvent || more->event.Kind != client::EventKind::kToken) {
      held = std::move(*more);
      break;
    }
    AppendToken(more->event);
  }
  if (pending_.empty()) return Next::kContinue;
  Track(pending_);
  // Already safe for where it goes: JSON lines are escaped, and on a terminal
  // the answer text was neutralised token by token. Written as it is, without
  // asking the stream again per write whether it is a terminal.
  return WriteStyledNow(output_.out, pending_) ? Next::kContinue : Next::kOutputClosed;
}

void AskTurn::AppendToken(const client::Event& event) {
  const std::string_view content = event.TokenContent();
  if (output_.json) {
    pending_ += JsonTokenLine(content);
    return;
  }
  reply_.Append(content);
  pending_ += answer_text_.Next(content);
}

AskTurn::Next AskTurn::OnResponse(const client::Event& event) {
  auto response = event.ResponseData();
  if (!response) return Next::kContinue;
  if (output_.json) {
    return WriteJson(JsonResponseLine(response->Content)) ? Next::kContinue : Next::kOutputClosed;
  }
  // Our own style sequences are added by the renderer; the service's are
  // neutralised before it sees the text.
  std::string content = ForStream(response->Content, output_.out_tty);
  std::string rendered =
      output_.raw ? content : render::RenderMarkdown(content, output_.width, output_.profile);
  line_open_ = false;
  return WriteStyledNow(output_.out, "\n" + rendered + "\n") ? Next::kContinue
                                                             : Next::kOutputClosed;
}

void AskTurn::OnLocalTool(const client::LocalToolData& tool) {
  chat::CommandProposal proposal = chat::ProposeLocalCommand(tool);
  chat::ConsentStep step = chat::DecideLocalCommand(mode_, proposal, allowed_);
  if (step.kind == chat::ConsentStep::Kind::kAsk) step = AskUser(proposal);
  // Only a run is announced: a refused command says so once, afterwards.
  if (step.kind == chat::ConsentStep::Kind::kRun && proposal.allowed) {
    Show(chat::LocalCommandStarted(tool));
  }
  std::chrono::steady_clock::duration took{};
  executor::CommandResult result = chat::CarryOut(step, executor_, ctx_, tool, took);
  Show(chat::LocalCommandFinished(tool, result));
  // Like the thread history, the record is a convenience that never stops
  // the turn; the one-shot shows no command output, only its notices.
  if (auto recorded = command_recorder_.Record(
          chat::MakeCommandRecord(proposal, step.decided_by, result, took, 0, thread_id_,
                                  std::chrono::system_clock::now()));
      !recorded) {
    Notice("[warning: command not kept in the record: " + ForErr(recorded.error().message()) +
           "]\n");
  }
  if (output_.json) {
    WriteJson(JsonLocalCommandLine(tool.Command, result.ExitCode, chat::WasRefused(result)));
  }
  if (auto warning = chat::PostLocalCommandResult(client_, ctx_, tool.ToolCallID, result)) {
    Show(*warning);
  }
}

chat::ConsentStep AskTurn::AskUser(const chat::CommandProposal& proposal) {
  std::optional<chat::UserAnswer> answer;
  if (command_question_ != nullptr) answer = command_question_->Ask(proposal, ctx_);
  if (!answer) {
    return {chat::ConsentStep::Kind::kRefuse, chat::Decider::kMode,
            chat::RefusedResult(chat::kNoTerminalToAsk)};
  }
  return chat::AnswerLocalCommand(*answer, proposal, allowed_);
}

core::Status AskTurn::Finish() {
  if (output_.json) {
    WriteJson(JsonDoneLine(thread_id_));
    return {};
  }
  WriteNow(output_.out, "\n");
  if (!thread_id_.empty()) Notice("\nThread ID: " + ForErr(thread_id_) + "\n");
  return {};
}

core::Status AskTurn::EndedWithoutDone() {
  // A stream closed without `done` gets the whole reply once more, after the
  // streamed copy, with the line end that `done` would have written. A
  // program reading JSON lines has every token already: the end is its done.
  if (output_.json) {
    WriteJson(JsonDoneLine(thread_id_));
    return {};
  }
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
    case TurnNotice::Kind::kLocalCommandRefused:
      return Notice("\n[Refused " + subject + ": " + detail + "]\n");
    case TurnNotice::Kind::kResultNotPosted:
      return Notice("[Warning: failed to submit tool result: " + detail + "]\n");
  }
}

void AskTurn::OnConnected(const client::Event& event) {
  auto info = event.ConnectedData();
  if (!info) return;
  thread_id_ = info->ThreadID;
  // The history is a convenience: a file that cannot be written costs the
  // user nothing but the --continue of this thread, so the turn goes on.
  auto recorded = recorder_.Record(*info, question_, std::chrono::system_clock::now());
  if (!recorded) {
    Notice("[warning: thread not kept in the history: " + ForErr(recorded.error().message()) +
           "]\n");
  } else if (!recorded->trim) {
    // The thread is kept; only the clean-up of old ones failed.
    Notice("[warning: the history could not be trimmed: " +
           ForErr(recorded->trim.error().message()) + "]\n");
  }
}

bool AskTurn::WriteJson(const std::string& line) {
  // The encoder escapes every control character, so the line is safe as it is.
  return WriteNow(output_.out, line);
}

void AskTurn::Track(std::string_view written) {
  if (!written.empty()) line_open_ = written.back() != '\n';
}

std::string AskTurn::ForErr(std::string_view service_text) const {
  return ForStream(service_text, output_.err_tty);
}

}  // namespace dozurazi::cli
