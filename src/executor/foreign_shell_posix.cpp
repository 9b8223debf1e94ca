#include "executor/foreign_shell.h"

namespace dozurazi::executor {

std::optional<std::string> ForeignShell(std::string_view) {
  return std::nullopt;
}

}  // namespace dozurazi::executor
