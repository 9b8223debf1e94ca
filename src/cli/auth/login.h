#pragma once

#include "config/credentials.h"
#include "core/error.h"

namespace dozurazi::cli {

// The stored login for a command that talks to the service: an error that
// says to log in when there is no token, else the credentials as stored.
core::Result<config::Credentials> LoadLogin();

}  // namespace dozurazi::cli
