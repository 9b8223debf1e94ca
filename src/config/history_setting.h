#pragma once

// The global setting `history`: whether threads are remembered locally. Only
// the user's own global file decides it, never a project file from a cloned
// repository.

#include <optional>
#include <string_view>

#include "config/settings_resolve.h"

namespace dozurazi::config {

inline constexpr std::string_view kHistoryKey = "history";

// A yes-or-no setting as written in a parsed settings file: nullopt when
// absent or not one of true/false, yes/no, on/off (any case).
std::optional<bool> BoolSetting(const FileSettings& file, std::string_view key);

// The `history` setting, read as BoolSetting reads it.
std::optional<bool> HistorySetting(const FileSettings& file);

// True unless the global settings file says `history: false`, or exists but
// cannot be read or parsed (it might say so).
bool ThreadHistoryEnabled();

}  // namespace dozurazi::config
