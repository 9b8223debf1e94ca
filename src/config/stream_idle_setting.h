#pragma once

// The global setting `stream_idle_timeout`: how many seconds a reply stream
// may stay silent after its headers before the turn gives up on it. Only the
// user's own global file sets it.

#include <chrono>
#include <optional>
#include <string>

#include "config/settings_resolve.h"

namespace dozurazi::config {

inline constexpr std::chrono::seconds kDefaultStreamIdleTimeout{120};

// The setting as written: a whole number of seconds, optionally followed by
// "s"; 0 turns the limit off. nullopt when absent; an error naming the key
// when it is something else.
core::Result<std::optional<std::chrono::seconds>> StreamIdleTimeoutSetting(
    const FileSettings& file);

// The limit the global settings file gives, else the default (a file that
// cannot be used, or a value that is not a number, is reported by
// GlobalSettingsProblem and leaves the default).
std::chrono::seconds StreamIdleTimeout();

}  // namespace dozurazi::config
