#pragma once

#include <string>

#include "chat/turn/notice.h"
#include "cli/cmdline/invocation.h"
#include "client/client.h"
#include "client/event.h"
#include "client/event_stream.h"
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
};

// Markdown replies are laid out for this many columns.
inline constexpr int kAskRenderWidth = 100;

// The consumer of one chat turn of `chat ask`: takes the stream's items one
// at a time, writes tokens as they come, runs the commands the service asks
// for and posts their results. A reader that closes standard output ends the
// turn quietly with success.
class AskTurn {
 public:
  AskTurn(const client::Client& client, const executor::Executor& executor, AskOutput output,
          core::Context turn_ctx)
      : client_(client), executor_(executor), output_(output), ctx_(std::move(turn_ctx)) {}

  core::Status Run(client::EventStream& stream);

 private:
  enum class Next { kContinue, kDone, kOutputClosed };

  core::Result<Next> Handle(const client::Event& event);
  Next OnToken(const client::Event& event);
  Next OnResponse(const client::Event& event);
  void OnLocalTool(const client::LocalToolData& tool);
  core::Status Finish();
  core::Status EndedWithoutDone();

  bool Answer(std::string_view service_text);
  void Notice(std::string_view text);
  void Show(const chat::TurnNotice& notice);
  std::string ForErr(std::string_view service_text) const;

  const client::Client& client_;
  const executor::Executor& executor_;
  AskOutput output_;
  core::Context ctx_;
  std::string reply_;
  std::string thread_id_;
};

}  // namespace dozurazi::cli
