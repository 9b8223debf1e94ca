#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/model/model.h"
#include "client/event.h"
#include "core/context.h"
#include "executor/executor.h"
#include "tui/runtime/command.h"
#include "tui/runtime/message.h"

namespace dozurazi::chat {

// Which turn a background result belongs to: the turn's cancel handle, which
// every sent message replaces. A result of an earlier turn (a read that was
// still outstanding when the user pressed Esc and sent again, a local command
// that outlived its turn) must not end or feed the turn now running.
using TurnID = std::shared_ptr<core::CancelFunc>;

// A stream or local-command message tagged with its turn; Update unwraps it.
struct TurnMsg {
  TurnID turn;
  tui::Msg msg;
};

// The stream of a turn was opened; it becomes the model's current stream.
// Opening runs in the background because it waits for the service's answer
// head, and the chat must keep taking keys (Esc) meanwhile.
struct StreamOpenedMsg {
  std::shared_ptr<client::EventStream> stream;
};

// Items of the current stream read together (each a streamEventMsg or a
// streamErrorMsg), handled in order as if each had come on its own.
struct StreamItemsMsg {
  std::vector<tui::Msg> items;
};

// Starts a turn with the text of the input area: stores the user's message,
// resets the turn state and returns the command that opens the stream.
// No command and no change when the trimmed text is empty.
tui::Cmd sendMessage(Model& m);

// Subscribes to the model's current stream: yields each item as a
// streamEventMsg (the end of the stream as a "done" event) or streamErrorMsg,
// until the end, the service's `error` or a request for a local command.
tui::Cmd readNextEvent(const Model& m);

tui::Cmd handleStreamEvent(Model& m, const client::Event& event);
tui::Cmd handleToolResult(Model& m, const std::string& tool_call_id,
                          const executor::CommandResult& result);

// Update's handling of a tagged message: results of the current turn are
// handled as usual (no further read once the turn was cancelled); results of
// an earlier turn are dropped, except a local command's result, which the
// service still waits for and is posted.
tui::Cmd HandleTurnMsg(Model& m, const TurnMsg& tagged);

// The error box's text for a service `error` event that gave none.
inline constexpr std::string_view kErrorWithoutText =
    "The reply ended with an error (the service gave no details).";
// The status notice when a message queued during a turn stays unsent.
inline constexpr std::string_view kQueuedNotSent =
    "Not sent: the reply did not finish. Enter sends it now.";

// Every end of a turn (done, failure, cancel): back to typing, and the time
// noted for Esc. A message queued during the turn is sent when the reply
// came whole; otherwise it stays in the input and the status bar says so.
tui::Cmd LeaveTurn(Model& m, bool reply_whole);

// Update's handling of a stream failure: the turn ends and the error shows.
// Returns the input's cursor blink, which stops while a turn runs.
tui::Cmd HandleStreamError(Model& m, const core::Error& err);

// A turn that ends without its reply (Esc, the service's `error`, a failed
// stream) keeps what the user already saw: the text streamed so far and the
// turn's tools become an assistant message marked with `ending`
// (kReplyCancelled or kReplyFailed); a tool still running is marked too.
// The streaming area and the typing dots go.
void KeepPartialReply(Model& m, std::string_view ending);

}  // namespace dozurazi::chat
