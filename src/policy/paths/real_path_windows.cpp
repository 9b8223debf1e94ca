#include "core/files/file_probe.h"
#include "policy/paths/path_flavor.h"
#include "policy/paths/path_words.h"

// Windows' final path of a file, but never for a path of the device or
// network namespace: resolving one would open it.
namespace dozurazi::policy {

std::string RealPath(const std::string& lexical) {
  if (InSpecialTree(lexical)) return lexical;
  return core::CanonicalPath(lexical).value_or(lexical);
}

}  // namespace dozurazi::policy
