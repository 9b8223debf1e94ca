#pragma once

#include <optional>
#include <string>
#include <vector>

#include "executor/sandbox/route.h"

namespace dozurazi::executor {

// The environment a service-requested command runs with. Each program
// starts from a small base (PATH, HOME, USER, LOGNAME, LANG and LC_*, TZ,
// the XDG folders but the runtime one, TERM=dumb; on Windows the variables
// the system's own programs need) plus the variables its program reads,
// from one table: kubectl's and its credential plugins', aws's AWS_*,
// gcloud's CLOUDSDK_* and GOOGLE_APPLICATION_CREDENTIALS, terraform's TF_*
// and its providers' cloud variables, git's safe GIT_*, and the proxy and CA
// variables for the programs that use the network. Nothing else reaches a
// child: not the user's other tokens, not ours, not the session bus or the
// agents' sockets. The helpers a planted file could turn into running a
// program stay switched off (git's fsmonitor, optional locks and prompts;
// the cloud tools' pagers and prompts), and PATH is replaced when `path` is
// given. The private TMPDIR is added by PrivateTempDir::Environment.
// `base` is core::CurrentEnvironment(): entries, so what is kept reaches the
// command exactly as the client has it.
std::vector<std::string> CommandEnvironment(const std::vector<std::string>& base,
                                            const std::optional<std::string>& path, Route route);

}  // namespace dozurazi::executor
