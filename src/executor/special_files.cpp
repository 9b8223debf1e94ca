#include "executor/special_files.h"

#include <sys/stat.h>

#include "executor/path_words.h"

namespace dozurazi::executor {
namespace {

bool IsNullDevice(const struct stat& st) {
  static const dev_t null_device = [] {
    struct stat n {};
    return stat("/dev/null", &n) == 0 ? n.st_rdev : static_cast<dev_t>(-1);
  }();
  return S_ISCHR(st.st_mode) && st.st_rdev == null_device;
}

bool InProcOrDev(std::string_view path) {
  if (IsWithin(path, "/proc")) return true;
  return IsWithin(path, "/dev") && path != "/dev" && path != "/dev/null";
}

bool IsSpecial(const std::string& candidate, std::string_view home) {
  std::string lexical = LexicalPath(candidate, home);
  if (InProcOrDev(lexical)) return true;
  struct stat st {};
  if (stat(lexical.c_str(), &st) != 0) return false;
  if (InProcOrDev(RealPath(lexical))) return true;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return true;
  return (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && !IsNullDevice(st);
}

}  // namespace

std::optional<std::string> SpecialFileRefusal(const std::vector<std::string>& words,
                                              std::string_view home) {
  for (size_t i = 1; i < words.size(); ++i) {
    for (const auto& candidate : PathCandidates(words[i])) {
      if (IsSpecial(candidate, home)) {
        return "Command blocked: '" + words[i] +
               "' names a device, FIFO, socket or a file under /proc or /dev; only regular files "
               "and /dev/null may be read.";
      }
    }
  }
  return std::nullopt;
}

}  // namespace dozurazi::executor
