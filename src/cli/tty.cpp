#include "cli/tty.h"

#include "core/terminal.h"

namespace dozurazi::cli {

bool isStdinTTY() {
  return core::IsStdinTerminal();
}
bool isStdoutTTY() {
  return core::IsStdoutTerminal();
}

}  // namespace dozurazi::cli
