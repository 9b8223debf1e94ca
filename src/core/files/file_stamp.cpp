#include "core/files/file_stamp.h"

#include "core/files/file_probe.h"

// FileStamp reads the file system's own record of a file, so it is defined
// with the platform's probes (file_probe_posix.cpp, file_probe_windows.cpp).
namespace dozurazi::core {

std::optional<std::string> ResolvedPath(const std::string& path) {
  return CanonicalPath(path);
}

std::optional<std::string> ExecutableIdentity(const std::string& path) {
  auto resolved = ResolvedPath(path);
  if (!resolved) return std::nullopt;
  std::string stamp = FileStamp(*resolved);
  if (stamp == "missing") return std::nullopt;
  return *resolved + "@" + stamp;
}

}  // namespace dozurazi::core
