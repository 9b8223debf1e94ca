#pragma once

// The setting `local_commands`: whether the commands the service asks for
// run at once (auto), after the user said yes to each (ask), or never (off).
// The flag beats the variable, which beats the global file; a project file
// from a cloned repository may only make it stricter, never looser.

#include <optional>
#include <string>
#include <string_view>

#include "config/settings_resolve.h"
#include "core/error.h"

namespace dozurazi::config {

enum class LocalCommandMode { kAuto, kAsk, kOff };

inline constexpr std::string_view kLocalCommandsKey = "local_commands";
inline constexpr std::string_view kLocalCommandsVariable = "VEXLAR_LOCAL_COMMANDS";

// "auto", "ask" or "off", in any case and with spaces around; nothing else.
std::optional<LocalCommandMode> ParseLocalCommandMode(std::string_view text);
std::string_view LocalCommandModeName(LocalCommandMode mode);

// The stricter of two modes (auto < ask < off).
LocalCommandMode StricterMode(LocalCommandMode a, LocalCommandMode b);

// The setting's text as written in a parsed file; nullopt when absent.
std::optional<std::string> LocalCommandsText(const FileSettings& file);

// The effective mode from the `--local-commands` value (empty when not
// given) and the sources. A value that is not a mode is an error naming
// where it came from, never read as a looser mode; so is a project file that
// cannot be read, since it might have asked for a stricter one.
core::Result<LocalCommandMode> ResolveLocalCommandMode(std::string_view flag_value,
                                                       const SettingsSources& sources);

}  // namespace dozurazi::config
