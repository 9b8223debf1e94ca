#pragma once

// The global setting `sandbox`: `sandbox: required` refuses every local
// command while the kernel lacks a part of the wall around it; anything
// else (or nothing) runs commands inside whatever of it the kernel gives.
// Only the user's own global file decides it, never a project file.

#include <optional>
#include <string_view>

#include "config/settings_resolve.h"

namespace dozurazi::config {

inline constexpr std::string_view kSandboxKey = "sandbox";

// True when a parsed settings file says `sandbox: required` (any case).
bool SandboxRequiredSetting(const FileSettings& file);

// The global settings file's `sandbox: required`.
bool SandboxRequired();

}  // namespace dozurazi::config
