#pragma once

namespace dozurazi::core::process_detail {

// Removes `path` and everything beneath it, never following a link and
// taking back the rights of folders the command closed, using raw system
// calls and this frame's memory only: the supervisor calls it after the
// client died, when a lock the client's threads held may never be released.
// Depth costs time, not stack. Stops, leaving what is left, at an entry it
// cannot remove.
void RemoveTreeWithoutAllocating(const char* path);

}  // namespace dozurazi::core::process_detail
