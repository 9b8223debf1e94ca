#include <unistd.h>

#include "core/terminal.h"

namespace dozurazi::core {

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}
bool IsStdinTerminal() {
  return IsTerminal(STDIN_FILENO);
}
bool IsStdoutTerminal() {
  return IsTerminal(STDOUT_FILENO);
}
bool IsStderrTerminal() {
  return IsTerminal(STDERR_FILENO);
}

bool IsConsole(int fd) {
  return IsTerminal(fd);
}
bool IsStdinConsole() {
  return IsConsole(STDIN_FILENO);
}

}  // namespace dozurazi::core
