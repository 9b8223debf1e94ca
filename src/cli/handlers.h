#pragma once

#include <string>

#include "cli/cmdline/command.h"
#include "cli/cmdline/invocation.h"
#include "core/error.h"

namespace dozurazi::cli {

// The handlers of the runnable commands. Each gets the selected command, the
// parsed options, the positional words and the I/O, and returns its error to
// the error path of the command tree.
core::Status runRoot(const Invocation& inv);
// runRoot with the one-shot handler passed in: help when there is nothing to
// ask and stdin is a terminal, else `ask` with the --prompt value in front of
// the words.
core::Status RunRootWith(const Invocation& inv, const Handler& ask);
core::Status runChatAsk(const Invocation& inv);
core::Status runChatStart(const Invocation& inv);
core::Status RunChatHistory(const Invocation& inv);
core::Status runLogin(const Invocation& inv);
core::Status runLogout(const Invocation& inv);
core::Status runStatus(const Invocation& inv);
core::Status runDoctor(const Invocation& inv);
// Cannot fail; returns a status only to share the handler signature.
core::Status RunVersion(const Invocation& inv);
// `version --json`: {"version":...,"commit":...,"platform":...} and a line end.
std::string VersionJson();
// `help [command]`: help of the named command, or of the root command.
core::Status RunHelp(const Invocation& inv);

}  // namespace dozurazi::cli
