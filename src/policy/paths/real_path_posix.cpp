#include "policy/paths/path_words.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace dozurazi::policy {

std::string RealPath(const std::string& lexical) {
  // Most words name nothing on disk; one lstat spares realpath's walk.
  struct stat st {};
  if (lstat(lexical.c_str(), &st) != 0) return lexical;
  char buf[PATH_MAX];
  if (realpath(lexical.c_str(), buf)) return buf;
  return lexical;
}

}  // namespace dozurazi::policy
