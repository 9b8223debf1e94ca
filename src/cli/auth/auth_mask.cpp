#include "cli/auth/auth_mask.h"

namespace dozurazi::cli {

std::string MaskToken(std::string_view token) {
  if (token.size() > 20) {
    return std::string(token.substr(0, 12)) + "..." + std::string(token.substr(token.size() - 8));
  }
  if (token.size() >= 4) return std::string(token.substr(0, 4)) + "...";
  return "***";
}

}  // namespace dozurazi::cli
