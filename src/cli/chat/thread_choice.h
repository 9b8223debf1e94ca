#pragma once

#include <string>
#include <string_view>

#include "chat/turn/thread_recorder.h"
#include "cli/cmdline/invocation.h"
#include "core/error.h"

namespace dozurazi::cli {

// The thread a chat command continues: the --thread value, or with
// --continue the newest thread of the local history for `endpoint` and the
// effective account (none when no account is set); empty for a new
// conversation. Both at once, a history
// turned off and an empty one are errors that say so.
core::Result<std::string> ChooseThread(const Invocation& inv, std::string_view endpoint);

// The recorder for a chat command's turns at `endpoint`, under the effective
// account (none when no account is set).
chat::ThreadRecorder RecorderFor(const Invocation& inv, std::string endpoint);

}  // namespace dozurazi::cli
