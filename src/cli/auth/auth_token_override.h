#pragma once

// What the `auth` commands say while VEXLAR_API_TOKEN stands in for the
// stored login.

#include <string>

#include "cli/cmdline/invocation.h"
#include "core/error.h"

namespace dozurazi::cli {

// The notice for `auth login` and `auth logout`: they change the stored
// login, which the variable hides while it is set. Empty when it is not set.
std::string TokenOverrideNotice();

// `auth status` for a token from the environment: the masked token, where
// it comes from, the endpoint, and what the service says of it.
core::Status RunStatusWithTokenOverride(const Invocation& inv, const std::string& token);

}  // namespace dozurazi::cli
