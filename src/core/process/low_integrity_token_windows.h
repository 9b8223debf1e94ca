#pragma once

// Windows-only: the token a local command's program runs with. It is this
// process's own token with every privilege but the one to walk folders
// taken away, the administrators group (if any) made deny-only, and the
// integrity level set to low. A low-integrity process may read what the
// user may read but write only to objects labelled low: the user's files,
// folders and registry keys carry no label and so count as medium, and the
// system refuses the write before their access lists are even looked at.

#include <windows.h>

#include <optional>

#include "core/error.h"
#include "core/unique_handle_windows.h"

namespace dozurazi::core {

// A primary token, ready for CreateProcessAsUserW.
Result<UniqueHandle> MakeLowIntegrityToken();

// The integrity level of a token as its relative id (SECURITY_MANDATORY_*:
// 0x1000 low, 0x2000 medium, 0x3000 high); nullopt when it cannot be read.
std::optional<DWORD> IntegrityLevelOf(HANDLE token);

}  // namespace dozurazi::core
