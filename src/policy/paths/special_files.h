#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy {

// Refuses a command when any word after the program names, in any of the ways
// PathCandidates finds, a file that never ends or is not a file: a device
// other than /dev/null (directly or through a symbolic link), a FIFO, a
// socket, anything under /dev/ but /dev/null (`/dev/stdin`, `/dev/fd/N`
// differ between now and the run), or anything under /proc (`/proc/self/...`
// is the child's own environment and descriptors). Checked with stat now,
// when the command is judged. On Windows also, by the text alone and before
// anything looks at the disk: device names (CON, AUX, COM1, LPT¹...) in any
// component, the device namespace (\\.\, \\?\, \??\, GLOBALROOT), every form of
// network path (a read there signs in to the server), Git Bash's /proc and
// /dev, and a data stream of a file that exists (`f::$DATA` is `f`); NUL is
// the null device. The file probes (file_probe.h) touch only local drives.
std::optional<std::string> SpecialFileRefusal(const std::vector<std::string>& words,
                                              std::string_view home);

}  // namespace dozurazi::policy
