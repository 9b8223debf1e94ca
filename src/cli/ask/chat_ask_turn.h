#pragma once

#include <optional>
#include <string>

#include "chat/turn/command_record_file.h"
#include "chat/turn/consent.h"
#include "chat/turn/notice.h"
#include "chat/turn/thread_recorder.h"
#include "cli/ask/command_question.h"
#include "cli/ask/reply_buffer.h"
#include "cli/ask/terminal_text.h"
#include "cli/ask/thinking_spinner.h"
#include "cli/cmdline/invocation.h"
#include "client/client.h"
#include "client/event.h"
#include "client/event_stream.h"
#include "config/local_commands_setting.h"
#include "core/context.h"
#include "core/error.h"
#include "executor/executor.h"
#include "render/color_profile.h"

namespace dozurazi::cli {

// Where a one-shot turn writes: the answer on `out`, notices on `err`, each
// neutralised when it is a terminal; `profile` colours the rendered reply.
struct AskOutput {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool out_tty = false;
  bool err_tty = false;
  render::ColorProfile profile = render::ColorProfile::kNone;
  // Stopped before the first thing the turn writes; may be null.
  ThinkingSpinner* spinner = nullptr;
  // `--json`: the turn as JSON lines on `out` (ask_json.h) in place of the
  // answer; the notices on `err` stay as they are.
  bool json = false;
  // `--raw`: the reply's Markdown as sent, not rendered.
  bool raw = false;
  // Columns the rendered reply is laid out for (AskRenderWidth).
  int width = 100;
};

// Tokens already waiting are written together, up to about this many bytes a write.
inline constexpr size_t kTokenWriteBytes = size_t{64} * 1024;

// Markdown replies are laid out for 100 columns, or the terminal's width
// when standard output is a narrower terminal (`columns` 0: unknown).
constexpr int AskRenderWidth(bool out_tty, int columns) {
  constexpr int kWidth = 100;
  return out_tty && columns > 0 && columns < kWidth ? columns : kWidth;
}

// The consumer of one chat turn of `chat ask`: takes the stream's items one
// at a time, writes tokens as they come, runs the commands the service asks
// for and posts their results. A reader that closes standard output ends the
// turn quietly with success.
class AskTurn {
 public:
  AskTurn(const client::Client& client, const executor::Executor& executor, AskOutput output,
          core::Context turn_ctx)
      : client_(client),
        executor_(executor),
        output_(output),
        ctx_(std::move(turn_ctx)),
        answer_text_(output.out_tty) {}

  core::Status Run(client::EventStream& stream);

  // Remembers the thread the turn names; `question` is the message sent.
  void RecordThreadWith(chat::ThreadRecorder recorder, std::string question) {
    recorder_ = std::move(recorder);
    question_ = std::move(question);
  }

  // Whether the service's commands run, are asked about on `question` (may
  // be null: no terminal) or are refused, and where each is recorded.
  void DecideCommandsWith(config::LocalCommandMode mode, CommandQuestion* question,
                          chat::CommandRecorder recorder) {
    mode_ = mode;
    command_question_ = question;
    command_recorder_ = std::move(recorder);
  }

 private:
  enum class Next { kContinue, kDone, kOutputClosed };

  core::Result<Next> Handle(const client::Event& event);
  Next OnTokens(const client::Event& first, client::EventStream& stream,
                std::optional<client::StreamItem>& held);
  void AppendToken(const client::Event& event);
  Next OnResponse(const client::Event& event);
  void OnLocalTool(const client::LocalToolData& tool);
  chat::ConsentStep AskUser(const chat::CommandProposal& proposal);
  core::Status Finish();
  core::Status EndedWithoutDone();
  core::Error Failed(core::Error error);

  bool Answer(std::string_view service_text);
  void Notice(std::string_view text);
  void Show(const chat::TurnNotice& notice);
  std::string ForErr(std::string_view service_text) const;
  void Track(std::string_view written);
  void OnConnected(const client::Event& event);
  bool WriteJson(const std::string& line);

  const client::Client& client_;
  const executor::Executor& executor_;
  AskOutput output_;
  core::Context ctx_;
  StreamedText answer_text_;
  ReplyBuffer reply_;
  std::string pending_;  // tokens gathered for one write
  std::string thread_id_;
  chat::ThreadRecorder recorder_;
  std::string question_;
  config::LocalCommandMode mode_ = config::LocalCommandMode::kAuto;
  CommandQuestion* command_question_ = nullptr;
  chat::CommandRecorder command_recorder_;
  chat::SessionAllowList allowed_;
  // The last text written to either stream did not end its line.
  bool line_open_ = false;
};

}  // namespace dozurazi::cli
