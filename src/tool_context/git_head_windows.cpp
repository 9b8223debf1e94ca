#include "tool_context/git_head.h"

namespace dozurazi::tool_context {

// Git's files are not read here: its command says.
std::optional<std::string> ReadGitHead(const std::string&, const std::vector<std::string>&) {
  return std::nullopt;
}

}  // namespace dozurazi::tool_context
