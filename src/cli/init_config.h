#pragma once

#include "cli/cmdline/invocation.h"
#include "core/error.h"

namespace dozurazi::cli {

// The start-up hook, run before the handler of a runnable command: settles
// which global settings file this run uses. Fails with "Error finding home
// directory: <err>" when there is no --config and no home directory.
core::Status initConfig(const Options& options);

}  // namespace dozurazi::cli
