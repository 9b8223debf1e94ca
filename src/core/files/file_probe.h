#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the file system says about a path, for the file checks of the policy
// and the tool context's caches. Only these calls differ between platforms
// (file_probe_posix.cpp, file_probe_windows.cpp); the rules that use them are
// written once.
namespace dozurazi::core {

enum class FileKind {
  kMissing,     // nothing there, or a path that cannot name anything
  kRegular,     // a file with contents
  kDirectory,   // a folder
  kLink,        // a symbolic link or other name-surrogate reparse point (not followed)
  kDevice,      // a character or block device (a console, a serial port, /dev/zero)
  kNullDevice,  // the null device, which reads as empty
  kPipe,        // a FIFO or named pipe
  kSocket,      // a local socket
  kOther,       // there, but not a plain file, folder or link; on Windows also what
                // may not be touched at all (a network path, a link that leads there)
};

// The kind of `path`; `follow` follows a symbolic link in the last
// component. A relative path starts at the working folder.
FileKind ProbeFile(const std::string& path, bool follow);

// The path with every symbolic link resolved (on Windows the final path, long
// names for 8.3 short ones, as the file system spells it), or nothing when it
// cannot be resolved.
std::optional<std::string> CanonicalPath(const std::string& path);

// Calls `visit` with the name of every entry of the folder `dir` (in the
// order the system lists them, `.` and `..` included where the system gives
// them) until it returns false. False when the folder cannot be read.
bool ListFolder(const std::string& dir, const std::function<bool(const std::string&)>& visit);

// The working folder, or empty when it cannot be named.
std::string WorkingFolder();

// The text of a file of ours (regular, not a link, owned by the user, at most
// `max_bytes`), or nothing.
std::optional<std::string> ReadOwnFile(const std::string& path, size_t max_bytes);

// Makes the folder `dir` (and a missing parent) private to the user; an
// existing folder is left as it is.
bool EnsurePrivateFolder(const std::string& dir);

}  // namespace dozurazi::core
