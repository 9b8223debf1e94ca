#include "chat/turn/sandbox_level.h"

namespace dozurazi::chat {

std::string SandboxLevel() {
  // The executor does not report a kernel wall yet.
  return "none";
}

}  // namespace dozurazi::chat
