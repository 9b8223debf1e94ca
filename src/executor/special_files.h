#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::executor {

// Refuses a command when any word after the program names, in any of the ways
// PathCandidates finds, a file that never ends or is not a file: a device
// other than /dev/null (directly or through a symbolic link), a FIFO, a
// socket, anything under /dev/ but /dev/null (`/dev/stdin`, `/dev/fd/N`
// differ between now and the run), or anything under /proc (`/proc/self/...`
// is the child's own environment and descriptors). Checked with stat now,
// when the command is judged.
std::optional<std::string> SpecialFileRefusal(const std::vector<std::string>& words,
                                              std::string_view home);

}  // namespace dozurazi::executor
