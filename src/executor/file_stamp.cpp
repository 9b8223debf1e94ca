#include "executor/file_stamp.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace dozurazi::executor {

std::string FileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  auto ns = [](const timespec& t) {
    return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
  };
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_size) + ":" + ns(st.st_mtim) + ":" + ns(st.st_ctim);
}

std::optional<std::string> ResolvedPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<std::string> ExecutableIdentity(const std::string& path) {
  auto resolved = ResolvedPath(path);
  if (!resolved) return std::nullopt;
  std::string stamp = FileStamp(*resolved);
  if (stamp == "missing") return std::nullopt;
  return *resolved + "@" + stamp;
}

}  // namespace dozurazi::executor
