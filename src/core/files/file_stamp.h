#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dozurazi::core {

// Reads an environment variable: nullopt when unset, which differs from set
// to the empty text for some tools.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// What changes whenever a file's contents may have changed: device, inode,
// size, modification and status-change times (nanoseconds), or "missing".
// Rewriting a file, replacing it or touching it gives another stamp; the
// status-change time cannot be set back by the file's owner. On Windows:
// volume serial number, file index, size, write and change times.
std::string FileStamp(const std::string& path);

// The identity of an executable, so its version is probed again when it is
// replaced or upgraded: its resolved path (symbolic links followed) with that
// file's stamp. Nothing when it cannot be resolved.
std::optional<std::string> ExecutableIdentity(const std::string& path);

// The path with every symbolic link resolved, or nothing.
std::optional<std::string> ResolvedPath(const std::string& path);

}  // namespace dozurazi::core
